#include "playlist/Playlist.h"
#include "playlist/list_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdint.h>
#include <string>
#include <vector>

namespace {

std::vector<std::string> entriesOf(const Playlist& playlist) {
    std::vector<std::string> entries;
    for (int32_t i = 0; i < playlist.count; ++i) {
        entries.push_back(playlist.at(i));
    }
    return entries;
}

// The host's buffer, with its terminator, as a writable array.
std::vector<char> hostBuffer(const std::string& text) {
    return std::vector<char>(text.c_str(), text.c_str() + text.size() + 1);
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
    {"empty", "", {""}, 0, ""},
    {"trailing bar", "a|b|", {"a", "b", ""}, 2, std::string("a\0b\0", 4)},
    {"only a bar", "|", {"", ""}, 1, std::string("\0", 1)},
    {"empty entries kept", "a||b", {"a", "", "b"}, 2, std::string("a\0\0b", 4)},
    {"entries not trimmed", " a | b\t", {" a ", " b\t"}, 1, std::string(" a \0 b\t", 7)},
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

TEST(ListText, NullTextGivesOneEmptyEntry) {
    Playlist playlist;
    EXPECT_EQ(parseListText(playlist, nullptr), 0);
    EXPECT_EQ(entriesOf(playlist), std::vector<std::string>{""});
}

TEST(ListText, ReplacesThePreviousListAndOwnsItsEntries) {
    Playlist playlist;
    std::vector<char> first = hostBuffer("old1|old2|old3");
    parseListText(playlist, first.data());

    std::vector<char> second = hostBuffer("new1\r\nnew2");
    EXPECT_EQ(parseListText(playlist, second.data()), 1);
    // The host may reuse its buffer at once: the entries must not point into it.
    std::fill(second.begin(), second.end(), 'X');

    EXPECT_EQ(entriesOf(playlist), (std::vector<std::string>{"new1", "new2"}));
    EXPECT_EQ(playlist.at(2), nullptr);
}

TEST(Playlist, LookupsOutsideTheListGiveNull) {
    Playlist playlist;
    EXPECT_EQ(playlist.at(0), nullptr);
    playlist.add("a");
    playlist.add("b");
    EXPECT_EQ(playlist.at(-1), nullptr);
    EXPECT_EQ(playlist.at(playlist.count), nullptr);
    EXPECT_EQ(playlist.at(INT32_MIN), nullptr);
    EXPECT_STREQ(playlist.at(1), "b");
}

TEST(Playlist, AddCopiesAndRefusesNull) {
    Playlist playlist;
    char text[] = "C:\\v\\a.mpg";
    EXPECT_EQ(playlist.add(text), 1);
    text[0] = 'D';
    EXPECT_STREQ(playlist.at(0), "C:\\v\\a.mpg");
    EXPECT_NE(playlist.at(0), text);

    EXPECT_EQ(playlist.add(nullptr), 0);
    EXPECT_EQ(playlist.count, 1);
}

TEST(Playlist, ChainAndIndexAgree) {
    Playlist playlist;
    for (const char* text : {"a", "b", "c"}) {
        playlist.add(text);
    }
    const PlaylistNode* node = playlist.head;
    for (int32_t i = 0; i < playlist.count; ++i, node = node->next) {
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->text, playlist.at(i));
    }
    EXPECT_EQ(node, nullptr);
    ASSERT_NE(playlist.tail, nullptr);
    EXPECT_STREQ(playlist.tail->text, "c");
    EXPECT_EQ(playlist.tail->next, nullptr);
}

TEST(Playlist, ClearEmptiesAndTheListIsUsableAgain) {
    Playlist playlist;
    playlist.add("a");
    playlist.add("b");
    playlist.clear();
    EXPECT_EQ(playlist.head, nullptr);
    EXPECT_EQ(playlist.tail, nullptr);
    EXPECT_EQ(playlist.count, 0);
    EXPECT_EQ(playlist.at(0), nullptr);

    playlist.add("c");
    EXPECT_EQ(playlist.head, playlist.tail);
    EXPECT_STREQ(playlist.at(0), "c");
}

} // namespace
