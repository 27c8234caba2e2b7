// The host's list text against a plain split written from the rules: the same entries, the same
// separator count, and the same bytes left in the host's buffer. The input holds up to two texts
// separated by a zero byte; the second replaces the first list, as a second VOD_SET_PLAYLIST does.
#include "fuzz_check.h"

#include "playlist/Playlist.h"
#include "playlist/list_text.h"

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct Split {
    std::vector<std::string> entries;
    int32_t separators = 0;
    std::string bufferAfter; // the host's bytes once split, terminator included
};

// The steps as written: every '|' first, each searched from the cursor; then the carriage
// returns from the first one in the text as given, each taking the character after it along
// (unless it was the text's last one); then the rest as the last entry. Searches stop at a
// terminator, as a search in a C string does, and find characters of code page 936, not the
// second bytes of double-byte ones.
Split referenceSplit(const std::string& text) {
    Split split;
    std::string buffer = text + '\0';
    const size_t length = text.size();
    const std::vector<bool> second = secondBytes(text);
    constexpr size_t none = std::string::npos;
    auto find = [&buffer, &second](size_t from, char wanted) {
        for (size_t i = from; buffer[i] != '\0'; ++i) {
            if (buffer[i] == wanted && !second[i]) {
                return i;
            }
        }
        return none;
    };
    // Past the character after a carriage return: two bytes when it is a double-byte one.
    auto afterCarriageReturn = [&](size_t at) {
        if (at + 1 == length) {
            return length;
        }
        return second[at + 2] ? at + 3 : at + 2;
    };
    auto addAt = [&split, &buffer](size_t at) { split.entries.emplace_back(buffer.c_str() + at); };

    size_t cursor = 0;
    size_t bar = find(0, '|');
    size_t carriageReturn = find(0, '\r');
    while (bar != none) {
        buffer[bar] = '\0';
        addAt(cursor);
        cursor = bar + 1;
        bar = find(cursor, '|');
        ++split.separators;
    }
    while (carriageReturn != none) {
        buffer[carriageReturn] = '\0';
        addAt(cursor);
        cursor = afterCarriageReturn(carriageReturn);
        carriageReturn = find(cursor, '\r');
        ++split.separators;
    }
    addAt(cursor);
    split.bufferAfter = buffer;
    return split;
}

// Splits text from a buffer of exactly its size, as the host would hand it over, and checks the
// list against the reference. The host's buffer is gone before the entries are read: the list
// must hold copies.
void splitAndCompare(Playlist& playlist, const std::string& text) {
    const Split expected = referenceSplit(text);
    {
        std::unique_ptr<char[]> host(new char[text.size() + 1]);
        memcpy(host.get(), text.c_str(), text.size() + 1);
        const int32_t separators = parseListText(playlist, host.get());
        FUZZ_CHECK(separators == expected.separators,
                   "separators " + std::to_string(separators) + ", expected " +
                       std::to_string(expected.separators) + " in '" + printable(text) + "'");
        FUZZ_CHECK(std::string(host.get(), text.size() + 1) == expected.bufferAfter,
                   "host buffer '" + printable(std::string(host.get(), text.size() + 1)) +
                       "', expected '" + printable(expected.bufferAfter) + "'");
    }
    FUZZ_CHECK(playlist.count() == int32_t(expected.entries.size()),
               "count " + std::to_string(playlist.count()) + ", expected " +
                   std::to_string(expected.entries.size()) + " in '" + printable(text) + "'");
    FUZZ_CHECK(playlist.count() == expected.separators + 1,
               "count is one more than the separators");
    for (int32_t i = 0; i < playlist.count(); ++i) {
        const char* entry = playlist.at(i);
        FUZZ_CHECK(entry != nullptr && entry == expected.entries[size_t(i)],
                   "entry " + std::to_string(i) + " '" + printable(entry ? entry : "(null)") +
                       "', expected '" + printable(expected.entries[size_t(i)]) + "'");
    }
    FUZZ_CHECK(playlist.at(-1) == nullptr && playlist.at(playlist.count()) == nullptr,
               "lookups outside the list give null");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t zero = input.find('\0');
    Playlist playlist;
    splitAndCompare(playlist, input.substr(0, zero));
    if (zero != std::string::npos) {
        splitAndCompare(playlist, input.substr(zero + 1).c_str());
    }
    return 0;
}
