#include "playback/levels.h"

#include <gtest/gtest.h>

namespace {

struct LevelCase {
    int32_t host, expected;
};

TEST(Levels, EngineVolumeTruncates) {
    const LevelCase cases[] = {{65535, 100}, {32768, 50}, {654, 0}, {655, 1}, {0, 0}, {-1000, -1}};
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(engineVolume(c.host), c.expected);
    }
}

TEST(Levels, PictureLevelCentredAndClamped) {
    const LevelCase cases[] = {
        {300, 127}, {0, -128},         {128, 0},         {255, 127}, {256, 127},
        {1, -127},  {INT32_MIN, -128}, {INT32_MAX, 127}, {-5, -128},
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(pictureLevel(c.host), c.expected);
    }
}

TEST(Levels, WaveVolumeSecondHighFirstLow) {
    EXPECT_EQ(packWaveVolume(0x1234, 0xABCD), 0xABCD1234u);
    EXPECT_EQ(packWaveVolume(0xFFFF0001u, 0x00020003u), 0x00030001u);
}

} // namespace
