/*
 * Checks both directions between a count of seconds and a DvdTimeCode: timeCodeSeconds drops the
 * frames, while timeCodeAt splits the seconds and passes the frames through.
 */
#include "dvd/timecode.h"

#include <gtest/gtest.h>

namespace {

struct SecondsCase {
    DvdTimeCode time;
    uint32_t seconds;
};

TEST(TimeCode, SecondsIgnoreFrames) {
    const SecondsCase cases[] = {
        {{1, 45, 30, 12}, 6330},
        {{0, 0, 0, 29}, 0},
        {{255, 255, 255, 255}, 255 * 3600 + 255 * 60 + 255},
    };
    for (const SecondsCase& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(timeCodeSeconds(c.time), c.seconds);
    }
}

struct SeekCase {
    uint32_t seconds;
    uint8_t frames;
    DvdTimeCode expected;
};

// The largest count, 0xFFFFFFFF, is 1193046 hours, 28 minutes and 15 seconds; 1193046 modulo 256
// leaves the expected 86 hours.
TEST(TimeCode, SeekTargetKeepsFrames) {
    const SeekCase cases[] = {
        {100, 12, {0, 1, 40, 12}},         {3725, 0, {1, 2, 5, 0}}, {0, 7, {0, 0, 0, 7}},
        {256 * 3600 + 5, 3, {0, 0, 5, 3}}, // hours keep only their low 8 bits
        {0xFFFFFFFFu, 1, {86, 28, 15, 1}},
    };
    for (const SeekCase& c : cases) {
        SCOPED_TRACE(c.seconds);
        const DvdTimeCode t = timeCodeAt(c.seconds, c.frames);
        EXPECT_EQ(t.hours, c.expected.hours);
        EXPECT_EQ(t.minutes, c.expected.minutes);
        EXPECT_EQ(t.seconds, c.expected.seconds);
        EXPECT_EQ(t.frames, c.expected.frames);
    }
}

} // namespace
