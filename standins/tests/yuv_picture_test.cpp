// Decoders' YUV pictures into frame DIBs: where the planes lie in a buffer, and the colours.
#include "media/picture/yuv_picture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace standin {
namespace {

TEST(YuvLayout, FindsThePlanesInBuffersOfEveryLayout) {
    const struct {
        const char* what;
        YuvFormat format;
        int width, height;
        uint32_t stride; // stated by the decoder, 0: none
        size_t bytes;
        bool found;
        size_t u, v;
        uint32_t yStride, chromaStride;
    } cases[] = {
        {"I420 320x240", YuvFormat::I420, 320, 240, 0, 115200, true, 76800, 96000, 320, 160},
        {"YV12 swaps the chroma planes", YuvFormat::YV12, 320, 240, 0, 115200, true, 96000, 76800,
         320, 160},
        {"I420 322x242, rows padded to 4 (GStreamer)", YuvFormat::I420, 322, 242, 0, 118096, true,
         78408, 98252, 324, 164},
        {"I420 321x241 packed tight", YuvFormat::I420, 321, 241, 0, 77361 + 2 * 161 * 121, true,
         77361, 77361 + 19481, 321, 161},
        {"NV12 322x242, padded", YuvFormat::NV12, 322, 242, 0, 117612, true, 78408, 78408, 324,
         324},
        {"YUY2 322x242, padded", YuvFormat::YUY2, 322, 242, 0, 155848, true, 0, 0, 644, 0},
        {"I420 1920x1080 in planes of 1088 rows", YuvFormat::I420, 1920, 1080, 0,
         1920 * 1088 * 3 / 2, true, 1920 * 1088, 1920 * 1088 + 960 * 544, 1920, 960},
        {"I420 with a stated stride of 384", YuvFormat::I420, 320, 240, 384, 384 * 240 * 3 / 2,
         true, 92160, 115200, 384, 192},
        {"a larger buffer: the picture's own rows", YuvFormat::I420, 320, 240, 0, 200000, true,
         76800, 96000, 320, 160},
        {"one byte short", YuvFormat::I420, 320, 240, 0, 115199, false, 0, 0, 0, 0},
        {"stated stride narrower than the picture", YuvFormat::I420, 320, 240, 300, 1000000, false,
         0, 0, 0, 0},
        {"no width", YuvFormat::NV12, 0, 240, 0, 115200, false, 0, 0, 0, 0},
        {"wider than 16384", YuvFormat::YUY2, 16385, 2, 0, 1u << 30, false, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        YuvPlanes planes;
        EXPECT_EQ(yuvLayout(c.format, c.width, c.height, c.stride, c.bytes, planes), c.found)
            << c.what;
        EXPECT_EQ(planes.u, c.u) << c.what;
        EXPECT_EQ(planes.v, c.v) << c.what;
        EXPECT_EQ(planes.yStride, c.yStride) << c.what;
        EXPECT_EQ(planes.chromaStride, c.chromaStride) << c.what;
    }
}

struct Bgr {
    int b, g, r;
};

// Within 2 of each component: rounding differs between encoders.
::testing::AssertionResult near(const Bgr& got, const Bgr& want) {
    if (std::abs(got.b - want.b) <= 2 && std::abs(got.g - want.g) <= 2 &&
        std::abs(got.r - want.r) <= 2) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "got bgr(" << got.b << ", " << got.g << ", " << got.r << "), want bgr(" << want.b
           << ", " << want.g << ", " << want.r << ")";
}

TEST(YuvToBgr, TurnsStudioRangeColoursIntoTheirRgb) {
    const struct {
        const char* what;
        YuvMatrix matrix;
        uint8_t y, u, v;
        Bgr bgr;
    } cases[] = {
        {"white", YuvMatrix::Bt601, 235, 128, 128, {255, 255, 255}},
        {"black", YuvMatrix::Bt601, 16, 128, 128, {0, 0, 0}},
        {"below black clips", YuvMatrix::Bt601, 0, 128, 128, {0, 0, 0}},
        {"above white clips", YuvMatrix::Bt601, 255, 128, 128, {255, 255, 255}},
        {"SD red", YuvMatrix::Bt601, 81, 90, 240, {0, 0, 255}},
        {"SD blue", YuvMatrix::Bt601, 41, 240, 110, {255, 0, 0}},
        {"SD green", YuvMatrix::Bt601, 145, 54, 34, {0, 255, 0}},
        {"HD red", YuvMatrix::Bt709, 63, 102, 240, {0, 0, 255}},
        {"HD blue", YuvMatrix::Bt709, 32, 240, 118, {255, 0, 0}},
    };
    for (const auto& c : cases) {
        // One 2 x 2 I420 picture of the colour.
        const uint8_t buffer[6] = {c.y, c.y, c.y, c.y, c.u, c.v};
        YuvPlanes planes;
        ASSERT_TRUE(yuvLayout(YuvFormat::I420, 2, 2, 0, sizeof buffer, planes));
        uint8_t bgr[2 * 8] = {};
        yuvToBgr(YuvFormat::I420, c.matrix, buffer, planes, 2, 2, bgr, 8);
        EXPECT_TRUE(near({bgr[0], bgr[1], bgr[2]}, c.bgr)) << c.what;
    }
}

// A 4 x 2 picture: the top row bright, the bottom dark; the left pair red, the right pair blue.
// Each format stores it its own way; all come out as the same bottom-up rows.
TEST(YuvToBgr, ReadsEachFormatsPlanesAndWritesRowsBottomUp) {
    const uint8_t top = 200, bottom = 60;
    const uint8_t redU = 90, redV = 240, blueU = 240, blueV = 110;
    const struct {
        const char* what;
        YuvFormat format;
        std::vector<uint8_t> buffer;
    } cases[] = {
        {"I420",
         YuvFormat::I420,
         {top, top, top, top, bottom, bottom, bottom, bottom, redU, blueU, redV, blueV}},
        {"YV12",
         YuvFormat::YV12,
         {top, top, top, top, bottom, bottom, bottom, bottom, redV, blueV, redU, blueU}},
        {"NV12",
         YuvFormat::NV12,
         {top, top, top, top, bottom, bottom, bottom, bottom, redU, redV, blueU, blueV}},
        {"YUY2",
         YuvFormat::YUY2,
         {top, redU, top, redV, top, blueU, top, blueV, bottom, redU, bottom, redV, bottom, blueU,
          bottom, blueV}},
    };
    for (const auto& c : cases) {
        YuvPlanes planes;
        ASSERT_TRUE(yuvLayout(c.format, 4, 2, 0, c.buffer.size(), planes)) << c.what;
        uint8_t bgr[2 * 12] = {};
        yuvToBgr(c.format, YuvMatrix::Bt601, c.buffer.data(), planes, 4, 2, bgr, 12);
        const uint8_t* bottomRow = bgr; // first in memory
        const uint8_t* topRow = bgr + 12;
        EXPECT_GT(topRow[2], bottomRow[2]) << c.what << ": the bright row is the top one";
        EXPECT_GT(topRow[3 + 2], topRow[3 + 0]) << c.what << ": the second pixel is red";
        EXPECT_GT(topRow[6 + 0], topRow[6 + 2]) << c.what << ": the third pixel is blue";
        EXPECT_GT(bottomRow[9 + 0], bottomRow[9 + 2]) << c.what << ": and so is the last";
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(topRow[i], topRow[3 + i]) << c.what << ": a pair shares its chroma";
        }
    }
}

} // namespace
} // namespace standin
