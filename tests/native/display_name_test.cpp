#include "playback/display_name.h"

#include <gtest/gtest.h>

#include <string.h>
#include <string>

namespace {

constexpr size_t kDisplayNameSize = 260;

struct NameCase {
    const char* situation;
    std::string entry;
    std::string expected;
};

TEST(DisplayName, AfterTheLastSlashCutAtTheLastAmpersand) {
    const NameCase cases[] = {
        {"plain path", "C:\\media\\a.mpg", "C:\\media\\a.mpg"},
        {"request", "vod/get?id=7&path=x.mpg&u=3", "get?id=7&path=x.mpg"},
        {"request, two parameters kept", "vod/v?id=7&path=a.mpg&k=1", "v?id=7&path=a.mpg"},
        {"ampersand without slash is kept", "a&b", "a&b"},
        {"slash last", "http://h/dir/", ""},
        {"long name cut", "x/" + std::string(300, 'a'), std::string(259, 'a')},
        {"long entry without slash cut", std::string(300, 'b'), std::string(259, 'b')},
        {"ampersand beyond the cut does not count", "x/p&" + std::string(300, 'a') + "&z", "p"},
        // Code page 936: 東 = 96 7C, 運 = DF 5C; a '/' after a lead byte is its second byte.
        {"double-byte name after the slash", "vod/\x96\x7C\xDF\x5C.mpg", "\x96\x7C\xDF\x5C.mpg"},
        {"a lead byte takes a slash as its second byte", "vod/a\x81/b.mpg", "a\x81/b.mpg"},
        {"even run of lead bytes before the slash", "vod/a\x81\x81/b.mpg", "b.mpg"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.situation);
        char out[kDisplayNameSize];
        memset(out, 'X', sizeof out);
        makeDisplayName(c.entry.c_str(), out, sizeof out);
        EXPECT_EQ(std::string(out), c.expected);
    }
}

TEST(CopyBounded, CutsTerminatesAndZeroFills) {
    char out[8];
    memset(out, 'X', sizeof out);
    copyBounded(out, 4, "abcdef");
    EXPECT_EQ(std::string(out, 5), std::string("abc\0X", 5)) << "nothing written past outSize";

    memset(out, 'X', sizeof out);
    copyBounded(out, sizeof out, "ab");
    EXPECT_EQ(std::string(out, sizeof out), std::string("ab\0\0\0\0\0\0", 8));

    memset(out, 'X', sizeof out);
    copyBounded(out, 1, "ab");
    EXPECT_EQ(out[0], '\0');
    EXPECT_EQ(out[1], 'X');
}

TEST(CopyBounded, CutsBetweenDoubleByteCharacters) {
    struct Case {
        const char* text;
        size_t outSize;
        const char* expected;
    };
    // 東 = 96 7C, 運 = DF 5C; a lead byte before the terminator stands alone.
    const Case cases[] = {
        {"ab\x96\x7c", 4, "ab"},
        {"ab\x96\x7c", 5, "ab\x96\x7c"},
        {"\x96\x7c\xdf\x5c", 4, "\x96\x7c"},
        {"a\x96\x7c", 3, "a"},
        {"ab\x96", 4, "ab\x96"},
    };
    for (const Case& c : cases) {
        char out[8];
        memset(out, 'X', sizeof out);
        copyBounded(out, c.outSize, c.text);
        EXPECT_EQ(std::string(out), c.expected) << c.text << " in " << c.outSize;
        EXPECT_EQ(out[c.outSize - 1], '\0') << "zero-filled to outSize";
        EXPECT_EQ(out[c.outSize], 'X');
    }
}

} // namespace
