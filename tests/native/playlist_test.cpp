#include "playlist/Playlist.h"
#include "playlist/list_text.h"

#include "allocation_failures.h"

#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Code page 936 characters whose second byte is a separator or a path character.
const std::string kDong = "\x96\x7C";     // 東: second byte '|'
const std::string kFang = "\xB7\xBD";     // 方
const std::string kYun = "\xDF\x5C";      // 運: second byte '\'
const std::string kDongWord = "\x84\xD3"; // 動

std::vector<std::string> entriesOf(const Playlist& playlist) {
    std::vector<std::string> entries;
    for (int32_t i = 0; i < playlist.count(); ++i) {
        entries.push_back(playlist.at(i));
    }
    return entries;
}

// The host's buffer, with its terminator, as a writable array.
std::vector<char> hostBuffer(const std::string& text) {
    return std::vector<char>(text.c_str(), text.c_str() + text.size() + 1);
}

bool neverWritable(const char*, size_t) {
    return false;
}

struct ListTextCase {
    const char* name;
    std::string text;
    std::vector<std::string> entries;
    int32_t separators;
    std::string bufferAfter; // the host's bytes once split, terminator excluded
};

const ListTextCase kListTextCases[] = {
    {"bars", "a|b|c", {"a", "b", "c"}, 2, std::string("a\0b\0c", 5)},
    {"crlf with trailing pair",
     "one\r\ntwo\r\n",
     {"one", "two", ""},
     2,
     std::string("one\0\ntwo\0\n", 10)},
    {"crlf", "one\r\ntwo", {"one", "two"}, 1, std::string("one\0\ntwo", 8)},
    {"lone cr eats the next character", "x\ry\rz", {"x", "", ""}, 2, std::string("x\0y\0z", 5)},
    {"cr as last character", "abc\r", {"abc", ""}, 1, std::string("abc\0", 4)},
    {"a cr taken along by the cr before it", "x\r\ry", {"x", "y"}, 1, std::string("x\0\ry", 4)},
    {"bars, then crs after the last bar",
     "a|b\r\nc\r\nd",
     {"a", "b", "c", "d"},
     3,
     std::string("a\0b\0\nc\0\nd", 9)},
    {"mixed: bars first, then cr from the first one",
     "x\r\ny|z",
     {"x\r\ny", "z", "y"},
     2,
     std::string("x\0\ny\0z", 6)},
    {"cr before a bar skips the bar's terminator",
     "a\r|b",
     {"a\r", "b", "b"},
     2,
     std::string("a\0\0b", 4)},
    {"entry taken before a later cr becomes a terminator",
     "a\r|b\rc",
     {"a\r", "b\rc", "b", ""},
     3,
     std::string("a\0\0b\0c", 6)},
    {"cr search stops at a bar's terminator",
     "a\rb|c|d",
     {"a\rb", "c", "d", ""},
     3,
     std::string("a\0b\0c\0d", 7)},
    {"a cr taken along by the cr before it, in a text longer than a block",
     "the first long entry|the second long entry\r\rthe third long entry\r\nlast",
     {"the first long entry", "the second long entry", "the third long entry", "last"},
     3,
     std::string("the first long entry\0the second long entry\0\rthe third long entry\0\nlast",
                 70)},
    {"empty", "", {""}, 0, ""},
    {"trailing bar", "a|b|", {"a", "b", ""}, 2, std::string("a\0b\0", 4)},
    {"only a bar", "|", {"", ""}, 1, std::string("\0", 1)},
    {"empty entries kept", "a||b", {"a", "", "b"}, 2, std::string("a\0\0b", 4)},
    {"entries not trimmed", " a | b\t", {" a ", " b\t"}, 1, std::string(" a \0 b\t", 7)},
    // Code page 936: separators are characters, not bytes.
    {"bar as second byte stays in its entry",
     "C:\\m\\" + kDong + kFang + ".avi|C:\\m\\" + kYun + kDongWord + ".avi",
     {"C:\\m\\" + kDong + kFang + ".avi", "C:\\m\\" + kYun + kDongWord + ".avi"},
     1,
     "C:\\m\\" + kDong + kFang + ".avi" + std::string(1, '\0') + "C:\\m\\" + kYun + kDongWord +
         ".avi"},
    {"second-byte bar before a crlf",
     kDong + "\r\n" + kDong,
     {kDong, kDong},
     1,
     kDong + std::string("\0\n", 2) + kDong},
    {"lone cr takes a double-byte character along whole",
     "x\r" + kDong + "y",
     {"x", "y"},
     1,
     "x" + std::string(1, '\0') + kDong + "y"},
    {"even run of lead bytes: the bar stands for itself",
     "\x81\x81|b",
     {"\x81\x81", "b"},
     1,
     std::string("\x81\x81\0b", 4)},
    {"odd run of lead bytes: the bar is a second byte",
     "\x81\x81\x81|b",
     {"\x81\x81\x81|b"},
     0,
     "\x81\x81\x81|b"},
    {"a lead byte takes a carriage return as its second byte",
     "a\x81\r\nb",
     {"a\x81\r\nb"},
     0,
     "a\x81\r\nb"},
    {"lead byte last", "a|\x81", {"a", "\x81"}, 1, std::string("a\0\x81", 3)},
};

TEST(ListText, SplitsAsTheHostWroteIt) {
    for (const ListTextCase& c : kListTextCases) {
        SCOPED_TRACE(c.name);
        std::vector<char> buffer = hostBuffer(c.text);
        Playlist playlist;

        EXPECT_EQ(parseListText(playlist, buffer.data()), c.separators);
        EXPECT_EQ(entriesOf(playlist), c.entries);
        EXPECT_EQ(std::string(buffer.data(), buffer.size() - 1), c.bufferAfter)
            << "only the separators may be overwritten in the host's buffer";
        EXPECT_EQ(buffer.back(), '\0');
    }
}

TEST(ListText, ATextThatMayNotBeWrittenIsSplitInACopy) {
    for (const ListTextCase& c : kListTextCases) {
        SCOPED_TRACE(c.name);
        std::vector<char> buffer = hostBuffer(c.text);
        Playlist playlist;

        EXPECT_EQ(parseListText(playlist, buffer.data(), neverWritable), c.separators);
        EXPECT_EQ(entriesOf(playlist), c.entries);
        EXPECT_EQ(std::string(buffer.data(), buffer.size() - 1), c.text)
            << "the host's bytes stay as they were";
    }
}

TEST(ListText, NullTextGivesOneEmptyEntry) {
    Playlist playlist;
    EXPECT_EQ(parseListText(playlist, nullptr), 0);
    EXPECT_EQ(entriesOf(playlist), std::vector<std::string>{""});
}

TEST(ListText, ReplacesThePreviousListAndOwnsItsEntries) {
    Playlist playlist;
    std::vector<char> first = hostBuffer("old1|old2|old3");
    parseListText(playlist, first.data());

    const struct {
        const char* text;
        std::vector<std::string> entries;
    } cases[] = {
        {"new1\r\nnew2", {"new1", "new2"}},
        {"new1\r\nnew2|x", {"new1\r\nnew2", "x", "new2"}}, // each entry copied as it is taken
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<char> second = hostBuffer(c.text);
        parseListText(playlist, second.data());
        // The host may reuse its buffer at once: the entries must not point into it.
        std::fill(second.begin(), second.end(), 'X');
        EXPECT_EQ(entriesOf(playlist), c.entries);
    }
}

TEST(Playlist, LookupsOutsideTheListGiveNull) {
    Playlist playlist;
    EXPECT_EQ(playlist.at(0), nullptr);
    std::vector<char> text = hostBuffer("a|b");
    parseListText(playlist, text.data());
    EXPECT_EQ(playlist.at(-1), nullptr);
    EXPECT_EQ(playlist.at(playlist.count()), nullptr);
    EXPECT_EQ(playlist.at(INT32_MIN), nullptr);
    EXPECT_STREQ(playlist.at(1), "b");

    playlist.clear();
    EXPECT_EQ(playlist.count(), 0);
    EXPECT_EQ(playlist.at(0), nullptr);
}

// Every allocation of the split failing in turn, in place and in a private copy: the playlist
// is then empty and the result 0, or the split got through whole; never a half-built list.
TEST(ListText, AFailedAllocationLeavesAnEmptyList) {
    for (TextWritable mayWrite : {static_cast<TextWritable>(nullptr), neverWritable}) {
        for (const char* text : {"a|b|c", "one\r\ntwo", "x\r\ny|z", "\x81\x81|b"}) {
            Playlist reference;
            std::vector<char> referenceText = hostBuffer(text);
            const int32_t separators = parseListText(reference, referenceText.data());

            for (int failing = 0;; ++failing) {
                SCOPED_TRACE(std::string(text) + (mayWrite ? ", read-only" : ", writable") +
                             ", allocation " + std::to_string(failing) + " fails");
                Playlist playlist;
                std::vector<char> buffer = hostBuffer("previous|list");
                parseListText(playlist, buffer.data());
                buffer = hostBuffer(text);
                int32_t result;
                bool failed;
                {
                    AllocationFailure failure(failing);
                    result = parseListText(playlist, buffer.data(), mayWrite);
                    failed = failure.happened();
                }
                if (!failed) {
                    EXPECT_EQ(result, separators);
                    EXPECT_EQ(entriesOf(playlist), entriesOf(reference));
                    break;
                }
                EXPECT_EQ(result, 0);
                EXPECT_EQ(playlist.count(), 0);
                EXPECT_EQ(playlist.at(0), nullptr);
            }
        }
    }
}

} // namespace
