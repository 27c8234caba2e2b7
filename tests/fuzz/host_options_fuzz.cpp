// The sample host's command line, its playlist files and the list text it hands the plug-in.
// Input: the words of a command line separated by zero bytes; the same bytes are read as a
// playlist file. Whether a word names a folder (for --dvd) is decided by its length; a name
// ending in .iso is a disc image.
#include "fuzz_check.h"

#include "host/options.h"
#include "playlist/Playlist.h"
#include "playlist/list_text.h"

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace {

bool isFolder(const std::string& word) {
    return word.size() % 2 == 1;
}

bool namesDiscImage(const std::string& word) {
    std::string tail = word.size() >= 4 ? word.substr(word.size() - 4) : std::string();
    for (char& c : tail) {
        c = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    return tail == ".iso";
}

void checkCommandLine(const std::vector<std::string>& args) {
    const HostOptions options = parseHostOptions(args, isFolder);
    // The entries are the words left over, in their order.
    size_t next = 0;
    for (const std::string& entry : options.entries) {
        while (next < args.size() && args[next] != entry) {
            ++next;
        }
        FUZZ_CHECK(next < args.size(), "entry '" + printable(entry) + "' is a word of the line");
        ++next;
        FUZZ_CHECK(entry.size() <= 2 || entry.compare(0, 2, "--") != 0,
                   "an option is never taken for an entry: '" + printable(entry) + "'");
    }
    if (!options.dvdFolder.empty()) {
        FUZZ_CHECK(options.openDvd &&
                       (isFolder(options.dvdFolder) || namesDiscImage(options.dvdFolder)),
                   "a DVD disc (a folder or an .iso) only with --dvd");
    }
}

// The entries handed over as one list text come back out of the plug-in's split as they were,
// as long as no entry holds a character the list text cannot carry in an entry (a '|' or a zero
// byte ever, a carriage return on the command line; a playlist file's entries hold none), nor
// ends in a lead byte of code page 936 that would take the separator after it as its second byte.
void checkListText(const std::vector<std::string>& entries, const std::string& unsendable) {
    std::vector<char> text = makeListText(entries);
    FUZZ_CHECK(!text.empty() && text.back() == '\0', "the list text is terminated");
    bool separable = !entries.empty();
    for (const std::string& entry : entries) {
        const unsigned char last = entry.empty() ? 0 : static_cast<unsigned char>(entry.back());
        const bool endsInLeadByte =
            last >= 0x81 && last <= 0xFE && !secondBytes(entry)[entry.size() - 1];
        separable =
            separable && entry.find_first_of(unsendable) == std::string::npos && !endsInLeadByte;
    }
    if (!separable) {
        return;
    }
    Playlist playlist;
    const int32_t separators = parseListText(playlist, text.data());
    FUZZ_CHECK(separators == int32_t(entries.size()) - 1 &&
                   playlist.count() == int32_t(entries.size()),
               "one entry in the plug-in per entry of the host");
    for (int32_t i = 0; i < playlist.count(); ++i) {
        FUZZ_CHECK(entries[size_t(i)] == playlist.at(i),
                   "entry " + std::to_string(i) + " '" + printable(entries[size_t(i)]) +
                       "' reached the plug-in as '" + printable(playlist.at(i)) + "'");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> args;
    for (size_t start = 0; start <= input.size();) {
        size_t end = input.find('\0', start);
        if (end == std::string::npos) {
            end = input.size();
        }
        args.push_back(input.substr(start, end - start));
        start = end + 1;
    }
    checkCommandLine(args);

    const std::vector<std::string> entries = playlistFileEntries(input);
    for (const std::string& entry : entries) {
        FUZZ_CHECK(entry.find_first_of("\r\n") == std::string::npos && entry[0] != '#' &&
                       entry.find_first_not_of(" \t") != std::string::npos,
                   "a playlist file entry is one line, not blank, not a comment: '" +
                       printable(entry) + "'");
    }
    checkListText(entries, std::string("|\0", 2));
    checkListText(args, std::string("|\r\0", 3));
    return 0;
}
