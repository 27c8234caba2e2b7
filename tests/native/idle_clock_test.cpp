#include "playback/idle_clock.h"

#include <gtest/gtest.h>

namespace {

struct ClockCase {
    const char* situation;
    uint32_t now, since;
    bool expected;
};

TEST(IdleClock, ThreeSecondsAcrossTheWrap) {
    const ClockCase cases[] = {
        {"4101 ms across the wrap", 5, 0xFFFFF000u, true},
        {"2000 ms across the wrap", 1000, 0xFFFFFC18u, false},
        {"exactly the limit", 3000, 0, false},
        {"one past the limit", 3001, 0, true},
        {"just before the wrap", 0xFFFFFFFFu, 0xFFFFF000u, true},
    };
    for (const ClockCase& c : cases) {
        SCOPED_TRACE(c.situation);
        EXPECT_EQ(moreThanElapsed(c.now, c.since, 3000), c.expected);
    }
}

} // namespace
