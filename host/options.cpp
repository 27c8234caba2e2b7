#include "host/options.h"

#include <cstddef>

namespace {

bool isOption(const std::string& word) {
    return word.size() > 2 && word.compare(0, 2, "--") == 0;
}

// A DVD-Video disc image goes with --dvd; a playlist never plays one.
bool isDiscImage(const std::string& word) {
    const std::string tail = word.size() >= 4 ? word.substr(word.size() - 4) : std::string();
    return tail.size() == 4 && tail[0] == '.' && (tail[1] | 0x20) == 'i' &&
           (tail[2] | 0x20) == 's' && (tail[3] | 0x20) == 'o';
}

bool isBlank(const std::string& line) {
    return line.find_first_not_of(" \t") == std::string::npos;
}

} // namespace

HostOptions parseHostOptions(const std::vector<std::string>& args,
                             const std::function<bool(const std::string&)>& isFolder) {
    HostOptions options;
    for (std::size_t i = 0; i < args.size() && options.error.empty(); ++i) {
        const std::string& word = args[i];
        const bool hasNext = i + 1 < args.size();
        if (word == "--playlist" || word == "--script") {
            if (!hasNext) {
                options.error = word + " needs a file name";
                break;
            }
            (word == "--playlist" ? options.playlistFile : options.scriptFile) = args[++i];
        } else if (word == "--dvd") {
            options.openDvd = true;
            if (hasNext && !isOption(args[i + 1]) &&
                (isFolder(args[i + 1]) || isDiscImage(args[i + 1]))) {
                options.dvdFolder = args[++i];
            }
        } else if (word == "--loop") {
            options.loop = true;
        } else if (isOption(word)) {
            options.error = "unknown option " + word;
        } else {
            options.entries.push_back(word);
        }
    }
    return options;
}

std::vector<std::string> playlistFileEntries(const std::string& fileText) {
    std::vector<std::string> entries;
    std::size_t start = 0;
    // A carriage return ends a line as a line feed does (CR LF ends it once: the empty line
    // between them is blank). An entry must not keep one: the plug-in's list text would split it.
    while (start < fileText.size()) {
        std::size_t end = fileText.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            end = fileText.size();
        }
        const std::string line = fileText.substr(start, end - start);
        if (!isBlank(line) && line[0] != '#') {
            entries.push_back(line);
        }
        start = end + 1;
    }
    return entries;
}

std::vector<char> makeListText(const std::vector<std::string>& entries) {
    std::vector<char> text;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i > 0) {
            text.push_back('\r');
            text.push_back('\n');
        }
        text.insert(text.end(), entries[i].begin(), entries[i].end());
    }
    text.push_back('\0');
    return text;
}

const char* hostUsage() {
    return "usage: qarnvod-host [--playlist file] [--loop] [--dvd [disc]] [--script file] "
           "[entry ...]";
}
