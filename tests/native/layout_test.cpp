#include "video/layout.h"

#include <gtest/gtest.h>

#include <string.h>

namespace {

uint32_t bitsOf(float value) {
    uint32_t bits;
    memcpy(&bits, &value, sizeof bits);
    return bits;
}

constexpr uint32_t kFourThirdsBits = 0x3FAAAAAB;

struct AspectCase {
    int32_t width, height;
    float expected;
};

TEST(LayoutAspectRatio, WideOwnRatioElseFourThirds) {
    const AspectCase cases[] = {
        {1280, 720, static_cast<float>(1280.0 / 720.0)},
        {1501, 1000, 1.501f},
        {720, 576, 4.0f / 3.0f},
        {720, 480, 4.0f / 3.0f}, // exactly 3:2 is not wider than 3:2
        {0, 0, 4.0f / 3.0f},     // not a number
        {-1280, 720, 4.0f / 3.0f},
        // 1.5 + 2^-25 is wider than 3:2, and only its single-precision value is 1.5.
        {50331649, 33554432, 1.5f},
    };
    for (const AspectCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        EXPECT_EQ(bitsOf(layoutAspectRatio(c.width, c.height)), bitsOf(c.expected));
    }
    EXPECT_EQ(bitsOf(layoutAspectRatio(4, 3)), kFourThirdsBits);
}

struct FitCase {
    const char* situation;
    int32_t videoWidth, videoHeight, containerWidth, containerHeight;
    bool reserve;
    VideoPlacement expected;
};

const FitCase kFitCases[] = {
    {"16:9 windowed, width-limited, one row short",
     1280,
     720,
     1280,
     800,
     false,
     {0, 40, 1280, 719}},
    {"PAL shown as 4:3, reserve, height-limited", 720, 576, 800, 600, true, {36, 0, 728, 546}},
    {"1080p, reserve, width-limited, shifted down",
     1920,
     1080,
     1024,
     768,
     true,
     {0, 79, 1024, 575}},
    {"3:2 laid out as 4:3", 720, 480, 800, 600, false, {0, 0, 800, 599}},
    {"4:3, fit height equals available height", 640, 480, 800, 599, false, {0, 0, 800, 599}},
    {"4:3, one row less: height-limited", 640, 480, 800, 598, false, {1, 0, 797, 598}},
    {"1080p filling its screen, reserve", 1920, 1080, 1920, 1080, true, {48, 0, 1824, 1026}},
    {"1080p filling its screen, no reserve", 1920, 1080, 1920, 1080, false, {0, 0, 1920, 1079}},
    {"no picture size: 4:3", 0, 0, 800, 600, false, {0, 0, 800, 599}},
    {"bar taller than the container: truncation toward zero",
     640,
     480,
     800,
     40,
     true,
     {409, 0, -18, -14}},
    {"1000:1, reciprocal rounded to double before the product",
     1000,
     1,
     1000,
     100,
     false,
     {0, 49, 1000, 1}},
};

TEST(FitVideo, KeepsTheAspectInsideTheContainer) {
    for (const FitCase& c : kFitCases) {
        SCOPED_TRACE(c.situation);
        const VideoPlacement p =
            fitVideo(c.videoWidth, c.videoHeight, c.containerWidth, c.containerHeight, c.reserve);
        EXPECT_EQ(p.x, c.expected.x);
        EXPECT_EQ(p.y, c.expected.y);
        EXPECT_EQ(p.width, c.expected.width);
        EXPECT_EQ(p.height, c.expected.height);
    }
}

} // namespace
