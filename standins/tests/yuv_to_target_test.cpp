// The one-pass conversion onto the screen: each SIMD kernel the processor runs against the plain
// one, bit for bit, in every format, at odd sizes, scaled both ways and with the levels; the
// plain one against the conversion into frame DIBs.
#include "media/picture/yuv_to_target.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

namespace standin {
namespace {

struct Picture {
    std::vector<uint8_t> bytes;
    YuvPlanes planes;
};

// A picture of random samples, tightly packed as yuvLayout finds it; with `legal`, only values
// of the legal range (Y 16..235, U and V 16..240).
Picture randomPicture(YuvFormat format, int width, int height, unsigned seed, bool legal = false) {
    const size_t luma = size_t(width) * size_t(height);
    const size_t chroma = size_t((width + 1) / 2) * size_t((height + 1) / 2);
    const size_t bytes = format == YuvFormat::YUY2 ? size_t((width + 1) / 2) * 4 * size_t(height)
                         : format == YuvFormat::NV12
                             ? size_t(width + width % 2) * size_t(height) + chroma * 2
                             : luma + 2 * chroma;
    Picture p;
    p.bytes.resize(bytes);
    std::mt19937 random(seed);
    for (uint8_t& b : p.bytes) {
        b = uint8_t(legal ? 16 + random() % 220 : random());
    }
    for (uint32_t stride : {0u}) {
        if (!yuvLayout(format, width, height, stride, bytes, p.planes)) {
            ADD_FAILURE() << "no layout for " << width << "x" << height;
        }
    }
    return p;
}

// The target's rows `pad` pixels longer than its width and its first pixel `shift` pixels into
// the buffer, so that neither the rows' starts nor their ends fall where a vector would like;
// what lies outside the rows must stay as it was.
std::vector<uint32_t> convert(YuvKernel kernel, YuvFormat format, const Picture& p, int width,
                              int height, int targetWidth, int targetHeight,
                              const PictureLevels& levels, int pad = 0, int shift = 0) {
    const int stride = targetWidth + pad;
    std::vector<uint32_t> out(size_t(stride) * size_t(targetHeight) + size_t(shift), 0xDEADBEEF);
    FrameTarget target;
    target.pixels = out.data() + shift;
    target.width = targetWidth;
    target.height = targetHeight;
    target.stride = stride;
    target.levels = levels;
    yuvToTargetWith(kernel, format, YuvMatrix::Bt709, p.bytes.data(), p.planes, width, height,
                    target);
    return out;
}

// The SIMD kernels this processor runs (the native tests run on the build machine).
std::vector<YuvKernel> simdKernels() {
    std::vector<YuvKernel> kernels;
    for (YuvKernel k : {YuvKernel::Sse2, YuvKernel::Avx2}) {
        if (yuvKernelOffered(k)) {
            kernels.push_back(k);
        }
    }
    return kernels;
}

TEST(YuvToTarget, EveryKernelMatchesThePlainOneInEveryCase) {
    ASSERT_FALSE(simdKernels().empty()) << "the native build has SSE2 at the least";
    const YuvFormat formats[] = {YuvFormat::I420, YuvFormat::YV12, YuvFormat::NV12,
                                 YuvFormat::YUY2};
    // Widths of 32-pixel runs, a 16-pixel one after them and pixels one by one after that.
    const struct {
        int width, height, targetWidth, targetHeight, pad, shift;
    } sizes[] = {{64, 32, 64, 32, 0, 0},   {67, 33, 67, 33, 5, 1}, {1920, 8, 1920, 8, 0, 0},
                 {48, 6, 48, 6, 3, 3},     {95, 5, 95, 5, 1, 2},   {320, 240, 731, 515, 0, 0},
                 {320, 240, 97, 61, 7, 1}, {9, 7, 16, 3, 0, 0},    {16, 2, 16, 2, 0, 1}};
    PictureLevels strong;
    strong.brightness = 90;
    strong.contrast = 127;
    strong.saturation = 127;
    PictureLevels dull;
    dull.brightness = -128;
    dull.contrast = -128;
    dull.saturation = -100;
    const PictureLevels levels[] = {PictureLevels(), strong, dull};
    unsigned seed = 1;
    for (YuvFormat format : formats) {
        for (const auto& s : sizes) {
            const Picture p = randomPicture(format, s.width, s.height, seed++);
            for (const PictureLevels& l : levels) {
                const std::vector<uint32_t> plain =
                    convert(YuvKernel::Plain, format, p, s.width, s.height, s.targetWidth,
                            s.targetHeight, l, s.pad, s.shift);
                for (YuvKernel kernel : simdKernels()) {
                    EXPECT_EQ(convert(kernel, format, p, s.width, s.height, s.targetWidth,
                                      s.targetHeight, l, s.pad, s.shift),
                              plain)
                        << "kernel " << int(kernel) << ", format " << int(format) << ", " << s.width
                        << "x" << s.height << " to " << s.targetWidth << "x" << s.targetHeight
                        << ", levels " << l.brightness << "/" << l.contrast << "/" << l.saturation;
                }
            }
        }
    }
}

TEST(YuvToTarget, NeutralLevelsGiveTheColoursOfTheFrameConversion) {
    const int width = 67, height = 33;
    const Picture p = randomPicture(YuvFormat::I420, width, height, 7, true);
    const std::vector<uint32_t> screen = convert(YuvKernel::Plain, YuvFormat::I420, p, width,
                                                 height, width, height, PictureLevels());
    const uint32_t stride = (uint32_t(width) * 3 + 3) / 4 * 4;
    std::vector<uint8_t> bgr(size_t(stride) * height);
    yuvToBgr(YuvFormat::I420, YuvMatrix::Bt709, p.bytes.data(), p.planes, width, height, bgr.data(),
             stride);
    int worst = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t* frame = bgr.data() + size_t(height - 1 - y) * stride + size_t(x) * 3;
            const uint32_t s = screen[size_t(y) * width + size_t(x)];
            for (int c = 0; c < 3; ++c) {
                worst = std::max(worst, std::abs(int(frame[c]) - int((s >> (8 * c)) & 0xFF)));
            }
            EXPECT_EQ(s >> 24, 0u);
        }
    }
    EXPECT_LE(worst, 2) << "rounding of the fixed point only";
}

TEST(YuvToTarget, LevelsActAsTheirNamesSay) {
    // Mid grey (Y 126) with no colour, and pure colour at full saturation.
    Picture grey;
    grey.bytes = {126, 126, 126, 126, 128, 128};
    ASSERT_TRUE(yuvLayout(YuvFormat::I420, 2, 2, 0, grey.bytes.size(), grey.planes));
    const auto at = [&](const PictureLevels& l) {
        return convert(YuvKernel::Plain, YuvFormat::I420, grey, 2, 2, 1, 1, l)[0];
    };
    PictureLevels l;
    EXPECT_EQ(at(l) & 0xFF, 128u);
    l.brightness = 50;
    EXPECT_EQ(at(l) & 0xFF, 178u) << "brightness adds";
    l = PictureLevels();
    l.contrast = 127;
    EXPECT_NEAR(int(at(l) & 0xFF), 128, 1) << "contrast keeps mid grey";
    l = PictureLevels();
    l.brightness = -128;
    l.contrast = -128;
    EXPECT_EQ(at(l), 0u) << "no contrast and no brightness: black";
}

} // namespace
} // namespace standin
