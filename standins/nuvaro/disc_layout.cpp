#include "disc_layout.h"

#include <cctype>

namespace nuvaro {
namespace {

std::string trimmed(const std::string& s) {
    size_t begin = 0;
    size_t end = s.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(s[begin]))) {
        ++begin;
    }
    while (end > begin && std::isspace(static_cast<unsigned char>(s[end - 1]))) {
        --end;
    }
    return s.substr(begin, end - begin);
}

bool isSlash(char c) {
    return c == '\\' || c == '/';
}

bool endsWithNoCase(const std::string& s, const std::string& tail) {
    if (s.size() < tail.size()) {
        return false;
    }
    for (size_t i = 0; i < tail.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(s[s.size() - tail.size() + i])) != tail[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

bool parseDiscText(const std::string& text, DiscLayout& disc, std::string& error) {
    disc = DiscLayout();
    size_t start = 0;
    int lineNumber = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string line = trimmed(text.substr(start, end - start));
        start = end + 1;
        ++lineNumber;
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const size_t space = line.find_first_of(" \t");
        const std::string keyword = line.substr(0, space);
        const std::string value =
            space == std::string::npos ? std::string() : trimmed(line.substr(space));
        const std::string where = "line " + std::to_string(lineNumber) + ": ";
        if (value.empty()) {
            error = where + "'" + keyword + "' needs a value";
            return false;
        }
        if (keyword == "disc") {
            disc.name = value;
        } else if (keyword == "title") {
            disc.titles.push_back(DiscTitle{value, {}});
        } else if (keyword == "chapter") {
            if (disc.titles.empty()) {
                error = where + "chapter before any title";
                return false;
            }
            disc.titles.back().chapters.push_back(value);
        } else if (keyword == "audio") {
            disc.audioTracks.push_back(value);
        } else if (keyword == "subtitle") {
            disc.subtitles.push_back(value);
        } else {
            error = where + "unknown keyword '" + keyword + "'";
            return false;
        }
    }
    if (disc.titles.empty()) {
        error = "no titles";
        return false;
    }
    for (const DiscTitle& title : disc.titles) {
        if (title.chapters.empty()) {
            error = "title '" + title.name + "' has no chapters";
            return false;
        }
    }
    if (disc.name.empty()) {
        disc.name = "Disc";
    }
    return true;
}

std::string discFilePath(const std::string& folder, const std::string& file) {
    const bool absolute =
        (!file.empty() && isSlash(file[0])) || (file.size() > 1 && file[1] == ':');
    if (absolute || folder.empty()) {
        return file;
    }
    return isSlash(folder.back()) ? folder + file : folder + "\\" + file;
}

std::string discFolderOf(const std::string& path) {
    if (!endsWithNoCase(path, kDiscFileName)) {
        return path;
    }
    std::string folder = path.substr(0, path.size() - std::string(kDiscFileName).size());
    while (!folder.empty() && isSlash(folder.back())) {
        folder.pop_back();
    }
    return folder;
}

} // namespace nuvaro
