// The stand-ins' arithmetic: clock, timeline, picture levels, sound channels, overlay text,
// picture scaling and DIB sizes.
#include "media/picture/dib_layout.h"
#include "media/picture/media_text.h"
#include "media/sound/pcm_channels.h"
#include "media/picture/picture_levels.h"
#include "media/player/play_clock.h"
#include "media/player/sound_clock.h"
#include "media/picture/scale_picture.h"
#include "media/player/timeline.h"

#include <gtest/gtest.h>

#include <vector>

namespace standin {
namespace {

TEST(PlayClock, RunsAtItsRateOnlyWhileStarted) {
    PlayClock clock;
    EXPECT_EQ(clock.position(1000), 0) << "a new clock stands at 0";
    clock.start(1000);
    EXPECT_EQ(clock.position(1500), 500);
    clock.stop(1500);
    EXPECT_EQ(clock.position(9000), 500) << "a stopped clock keeps its position";
    clock.seek(2000, 9000);
    clock.start(10000);
    EXPECT_EQ(clock.position(10100), 2100) << "a seek while stopped counts from the next start";
    clock.setRate(200, 10100);
    EXPECT_EQ(clock.position(10600), 3100) << "double speed from the moment of the change";
    clock.seek(0, 10600);
    EXPECT_EQ(clock.position(10700), 200) << "a seek while running keeps running";
}

TEST(PlayClock, RateZeroOrNegativeMeansNormalAndExtremesAreHeld) {
    const struct {
        int requested;
        int rate;
    } cases[] = {{0, 100}, {-5, 100}, {100, 100}, {50, 50}, {3, 10}, {5000, 1000}};
    for (const auto& c : cases) {
        EXPECT_EQ(normalisedRate(c.requested), c.rate) << "requested " << c.requested;
    }
}

// A device at 1 kHz for round numbers: a frame is a millisecond.
TEST(SoundClock, FollowsADevicePacedLikeTheWallClockOnly) {
    SoundClock clock;
    clock.reset(1000);
    clock.wrote(5000, 2000); // sound from 5 s on
    EXPECT_EQ(clock.heard(0, 100), -1) << "not judged yet";
    EXPECT_EQ(clock.heard(290, 400), -1) << "judged over 400 ms first";
    EXPECT_EQ(clock.heard(800, 900), 5800) << "410 ms played in 400 ms: believed";
    EXPECT_EQ(clock.heard(1000, 1300), 6000) << "200 ms in 400 ms on a busy machine: still";
    EXPECT_EQ(clock.heard(2000, 2100), -1) << "all written is played: the count stands still";

    SoundClock fast;
    fast.reset(1000);
    fast.wrote(0, 100000);
    fast.heard(0, 0);
    EXPECT_EQ(fast.heard(1600, 400), -1) << "four times the wall clock: a null device";
    EXPECT_EQ(fast.heard(3200, 800), -1) << "and not believed later either";
}

TEST(SoundClock, ChunksThatDoNotFollowOnKeepTheirOwnTimes) {
    SoundClock clock;
    clock.reset(1000);
    clock.wrote(0, 500);
    clock.wrote(500, 500);  // goes on
    clock.wrote(3000, 500); // the next clip's sound, after a stretch without any
    clock.heard(0, 0);
    EXPECT_EQ(clock.heard(400, 400), 400);
    EXPECT_EQ(clock.heard(900, 900), 900);
    EXPECT_EQ(clock.heard(1100, 1100), 3100);
}

TEST(Timeline, FindsTheClipOfEachPosition) {
    const Timeline timeline({1000, 0, 500, 2000});
    EXPECT_EQ(timeline.length(), 3500);
    EXPECT_EQ(timeline.clipStart(2), 1000);
    const struct {
        int64_t position;
        int clip;
    } cases[] = {{0, 0},    {999, 0},  {1000, 2}, {1499, 2},
                 {1500, 3}, {3499, 3}, {3500, 3}, {99999, 3}};
    for (const auto& c : cases) {
        EXPECT_EQ(timeline.clipAt(c.position), c.clip) << "at " << c.position << " ms";
    }
    EXPECT_EQ(Timeline().clipAt(0), -1);
}

struct Colour {
    uint8_t r, g, b;
};

TEST(PictureLevels, ChangeColoursAsTheLevelsSay) {
    const struct {
        const char* what;
        PictureLevels levels;
        Colour in;
        Colour out;
    } cases[] = {
        {"neutral", {0, 0, 0}, {10, 128, 250}, {10, 128, 250}},
        {"darkest brightness", {-128, 0, 0}, {255, 255, 255}, {127, 127, 127}},
        {"brightest brightness clips", {127, 0, 0}, {200, 100, 0}, {255, 227, 127}},
        {"no contrast is mid grey", {0, -128, 0}, {0, 255, 30}, {128, 128, 128}},
        {"high contrast spreads from mid grey", {0, 64, 0}, {100, 160, 128}, {86, 176, 128}},
        {"no saturation is grey", {0, 0, -128}, {0, 255, 255}, {179, 179, 179}},
        {"more saturation leaves grey alone", {0, 0, 100}, {90, 90, 90}, {90, 90, 90}},
        // Rounded once, at the end: each stage rounded (and its divisions truncated) made this
        // 7, 7, 7, a step off the formula's 7.93, 6.95, 5.96 (found by the dib_frame fuzzer).
        {"a step below neutral each", {-1, -1, -1}, {8, 7, 6}, {8, 7, 6}},
        {"all three", {40, -60, 90}, {200, 30, 90}, {248, 94, 149}},
    };
    for (const auto& c : cases) {
        Colour v = c.in;
        applyLevels(v.r, v.g, v.b, c.levels);
        EXPECT_EQ(int(v.r), int(c.out.r)) << c.what;
        EXPECT_EQ(int(v.g), int(c.out.g)) << c.what;
        EXPECT_EQ(int(v.b), int(c.out.b)) << c.what;
    }
    EXPECT_EQ(clampLevel(-300), -128);
    EXPECT_EQ(clampLevel(300), 127);
}

TEST(PictureLevels, ApplyToBlueGreenRedPixelsAndPalettes) {
    // Two rows of one 24-bit pixel, 4-byte stride: padding stays untouched.
    uint8_t pixels[8] = {255, 255, 255, 0xEE, 0, 0, 255, 0xEE};
    applyLevelsToPixels(pixels, 1, 2, 4, 3, PictureLevels{-128, 0, 0});
    const uint8_t expected[8] = {127, 127, 127, 0xEE, 0, 0, 127, 0xEE};
    EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 8),
              std::vector<uint8_t>(expected, expected + 8));

    uint8_t palette[8] = {0, 0, 255, 0, 255, 255, 255, 0}; // red, white
    applyLevelsToPalette(palette, 2, PictureLevels{0, 0, -128});
    EXPECT_EQ(int(palette[0]), int(palette[2])) << "red turns grey";
    EXPECT_EQ(int(palette[4]), 255) << "white stays white";
}

TEST(PcmChannels, ModesRouteTheSidesAndVolumesScaleThem) {
    const struct {
        int mode;
        int leftVolume, rightVolume;
        int16_t left, right;
    } cases[] = {
        {MODE_LEFT, 100, 100, 1000, 1000},    {MODE_RIGHT, 100, 100, -2000, -2000},
        {MODE_STEREO, 100, 100, 1000, -2000}, {MODE_MIXED, 100, 100, -500, -500},
        {7, 100, 100, 1000, -2000},           {MODE_STEREO, 50, 0, 500, 0},
        {MODE_STEREO, 150, -3, 1000, 0},
    };
    for (const auto& c : cases) {
        int16_t frame[2] = {1000, -2000};
        applyChannelMode(frame, 1, c.mode, c.leftVolume, c.rightVolume);
        EXPECT_EQ(frame[0], c.left) << "mode " << c.mode << " volumes " << c.leftVolume;
        EXPECT_EQ(frame[1], c.right) << "mode " << c.mode << " volumes " << c.rightVolume;
    }
}

TEST(PcmChannels, EightBitAndMonoBecomeSixteenBitStereo) {
    // Unsigned 8-bit samples centre on 128; those below it come out negative.
    const uint8_t mono8[3] = {128, 255, 0};
    int16_t out[6] = {};
    toStereo16(mono8, 3, 8, 1, out);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 127 << 8);
    EXPECT_EQ(out[3], 127 << 8);
    EXPECT_EQ(out[4], -32768);
    EXPECT_EQ(out[5], -32768);

    // Four channels of 16 bits: the first two are kept.
    const uint8_t quad16[8] = {0x10, 0x00, 0xFF, 0xFF, 0x55, 0x55, 0x66, 0x66};
    toStereo16(quad16, 1, 16, 4, out);
    EXPECT_EQ(out[0], 16);
    EXPECT_EQ(out[1], -1);
}

TEST(PcmChannels, SoundOfAnotherRateIsBroughtToTheRateOfTheOpen) {
    const std::vector<int16_t> stereo = {0, 1, 10, 11, 20, 21, 30, 31};
    std::vector<int16_t> out;
    resampleStereo16(stereo.data(), 4, 48000, 24000, out);
    EXPECT_EQ(out, (std::vector<int16_t>{0, 1, 20, 21})) << "half the rate: every other frame";
    resampleStereo16(stereo.data(), 4, 22050, 44100, out);
    EXPECT_EQ(out.size(), 16u) << "twice the rate: twice the frames";
    EXPECT_EQ(out[14], 30);
    resampleStereo16(stereo.data(), 4, 0, 44100, out);
    EXPECT_TRUE(out.empty());
}

TEST(MediaText, TimeOverlayShowsMinutesAndSeconds) {
    EXPECT_EQ(timeOverlayText(0, 0), "00:00 / 00:00");
    EXPECT_EQ(timeOverlayText(61999, 600000), "01:01 / 10:00");
    EXPECT_EQ(timeOverlayText(-5, 7200000), "00:00 / 120:00");
}

TEST(DibLayout, RowsAreFourBytesAndTablesFollowTheHeader) {
    EXPECT_EQ(dibStride(321, 24), 964u);
    EXPECT_EQ(dibStride(3, 8), 4u);
    EXPECT_EQ(dibImageBytes(640, -480, 24), 921600u);
    EXPECT_EQ(dibColourTableBytes(40, 8, 0, 0), 1024u);
    EXPECT_EQ(dibColourTableBytes(40, 8, 16, 0), 64u);
    EXPECT_EQ(dibColourTableBytes(40, 24, 0, 0), 0u);
    EXPECT_EQ(dibColourTableBytes(40, 16, 0, kBiBitfields), 12u);
    EXPECT_EQ(dibColourTableBytes(40, 32, 2, kBiBitfields), 20u) << "the masks, then the colours";
    EXPECT_EQ(dibColourTableBytes(56, 32, 2, kBiBitfields), 8u) << "masks inside a larger header";
}

TEST(ScalePicture, ScalesBottomUpPicturesTheRightWayUp) {
    // 2 x 2, 8-bit, bottom-up: the first row in memory is the bottom one.
    const uint8_t pixels[8] = {0, 1, 0, 0, 2, 3, 0, 0};
    const uint8_t palette[16] = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0};
    uint32_t out[16] = {};
    scalePicture(SourcePicture{pixels, 2, 2, 8, palette, 4}, out, 4, 4, 4);
    EXPECT_EQ(out[0], 0x0000FFu) << "top left: blue (index 2)";
    EXPECT_EQ(out[3], 0xFFFFFFu) << "top right: white (index 3)";
    EXPECT_EQ(out[12], 0xFF0000u) << "bottom left: red (index 0)";
    EXPECT_EQ(out[15], 0x00FF00u) << "bottom right: green (index 1)";
    EXPECT_EQ(out[5], out[0]) << "each source pixel covers two by two";

    // 1 x 2, 24-bit, top-down (negative height).
    const uint8_t bgr[8] = {1, 2, 3, 0, 4, 5, 6, 0};
    uint32_t two[2] = {};
    scalePicture(SourcePicture{bgr, 1, -2, 24, nullptr, 0}, two, 1, 2, 1);
    EXPECT_EQ(two[0], 0x030201u);
    EXPECT_EQ(two[1], 0x060504u);
    EXPECT_TRUE(canScale(32, 0));
    EXPECT_FALSE(canScale(16, 0));
    EXPECT_FALSE(canScale(8, 1)) << "RLE goes through GDI";
}

} // namespace
} // namespace standin
