/*
 * Runs segmentLabel over a table of entries and compares both its return value and the text it
 * writes. A path parameter or a backslash is expected to make an entry an item. The label is what
 * follows the last backslash, or the last slash when a path parameter has no backslash.
 */
#include "video/segment_labels.h"

#include <gtest/gtest.h>

#include <string.h>
#include <string>

namespace {

struct LabelCase {
    const char* situation;
    std::string entry;
    bool hasItem;
    std::string label;
};

TEST(SegmentLabel, PathParameterThenBackslash) {
    const LabelCase cases[] = {
        {"path with backslashes", "C:\\v\\a.mpg", true, "a.mpg"},
        {"bare name: no item", "b.mpg", false, ""},
        {"path parameter with backslashes", "play?x=1&path=D:\\m\\c.mpg&t=2", true, "c.mpg"},
        {"path parameter at the end, slashes", "x&path=/media/d.mpg", true, "d.mpg"},
        {"path parameter without separator: empty label", "x&path=c.mpg&y=\\z", true, ""},
        {"empty path parameter", "x&path=", true, ""},
        {"backslash preferred over slash", "x&path=a\\b/c.mpg", true, "b/c.mpg"},
        {"first path parameter counts", "a&path=x\\1&path=y\\2", true, "1"},
        {"key is case-sensitive", "x&PATH=C:\\e.mpg", true, "e.mpg"},
        {"long value cut at 259", "&path=\\" + std::string(300, 'a'), true, std::string(258, 'a')},
        {"separator beyond the cut is lost", "&path=" + std::string(270, 'a') + "\\b.mpg", true,
         ""},
        // Code page 936: the second byte of 運 (DF 5C) is no backslash.
        {"name starting with a second-byte backslash", "C:\\media\\\xDF\x5C\x84\xD3.avi", true,
         "\xDF\x5C\x84\xD3.avi"},
        {"second-byte backslash only: no item", "x\xDF\x5C.avi", false, ""},
        {"path parameter with a second-byte backslash", "v?&path=D:\\m\\\xDF\x5C.avi&t=1", true,
         "\xDF\x5C.avi"},
        {"path parameter falls back to the slash", "v?&path=/m/\xDF\x5C.avi", true, "\xDF\x5C.avi"},
    };
    for (const LabelCase& c : cases) {
        SCOPED_TRACE(c.situation);
        // In the case cut at 259, one backslash and 258 letters survive, and with the terminator
        // they fill all 260 bytes.
        char out[260];
        // The filler makes an unwritten buffer differ from the empty label, so the cases without
        // an item also prove that out gets terminated.
        memset(out, 'X', sizeof out);
        EXPECT_EQ(segmentLabel(c.entry.c_str(), out, sizeof out), c.hasItem);
        EXPECT_EQ(std::string(out), c.label);
    }
}

} // namespace
