// A decoder's picture through the stand-in engine's conversion: the planes found in a buffer of
// the decoder's size for the coded sides and stated stride a file's media type gives, then the
// shown part (its display aperture, at most the coded sides) converted into a frame DIB's rows.
// Nothing may be read outside the buffer or written outside the rows; the planes lie where the
// format puts them, and every pixel is compared with a plain conversion written from the
// formulas. Input: format, matrix, coded and shown sides, stated luma stride, then the buffer.
#include "fuzz_check.h"

#include "media/picture/dib_layout.h"
#include "media/picture/yuv_picture.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <math.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace standin;

constexpr YuvFormat kFormats[] = {YuvFormat::I420, YuvFormat::YV12, YuvFormat::NV12,
                                  YuvFormat::YUY2};

// The bytes one row of each plane needs at the least, and the rows of the chroma planes.
void checkPlanes(YuvFormat format, int width, int height, uint32_t stated, size_t bytes,
                 const YuvPlanes& planes) {
    const uint64_t half = (uint64_t(width) + 1) / 2;
    const uint64_t chromaRows = (uint64_t(height) + 1) / 2;
    const std::string picture = std::to_string(width) + " x " + std::to_string(height) + " in " +
                                std::to_string(bytes) + " bytes";
    FUZZ_CHECK(stated == 0 || planes.yStride == stated, "a stated stride is kept: " + picture);
    switch (format) {
    case YuvFormat::I420:
    case YuvFormat::YV12:
        FUZZ_CHECK(planes.yStride >= uint64_t(width) && planes.chromaStride >= half &&
                       planes.y + uint64_t(planes.yStride) * height <= bytes &&
                       planes.u + planes.chromaStride * chromaRows <= bytes &&
                       planes.v + planes.chromaStride * chromaRows <= bytes,
                   "three planes inside the buffer: " + picture);
        break;
    case YuvFormat::NV12:
        FUZZ_CHECK(planes.yStride >= uint64_t(width) && planes.chromaStride >= 2 * half &&
                       planes.y + uint64_t(planes.yStride) * height <= bytes &&
                       planes.u + planes.chromaStride * chromaRows <= bytes,
                   "two planes inside the buffer: " + picture);
        break;
    case YuvFormat::YUY2:
        FUZZ_CHECK(planes.yStride >= 4 * half &&
                       planes.y + uint64_t(planes.yStride) * height <= bytes,
                   "packed rows inside the buffer: " + picture);
        break;
    }
    // I420 has U right after the luma rows (of the picture's height, or a coded height that is
    // a multiple of 16) and V after U; YV12 the other way round; NV12 one plane of both.
    const uint64_t lumaBytes = uint64_t(planes.yStride) * height;
    const uint64_t codedLumaBytes = uint64_t(planes.yStride) * ((uint64_t(height) + 15) / 16 * 16);
    const uint64_t chromaBytes = uint64_t(planes.chromaStride) * chromaRows;
    const uint64_t codedChromaBytes =
        uint64_t(planes.chromaStride) * (((uint64_t(height) + 15) / 16 * 16 + 1) / 2);
    const uint64_t first = format == YuvFormat::YV12 ? planes.v : planes.u;
    const uint64_t second = format == YuvFormat::YV12 ? planes.u : planes.v;
    switch (format) {
    case YuvFormat::I420:
    case YuvFormat::YV12:
        FUZZ_CHECK(planes.y == 0 &&
                       ((first == lumaBytes && second == first + chromaBytes) ||
                        (first == codedLumaBytes && second == first + codedChromaBytes)),
                   "the chroma planes follow the luma rows in the format's order: " + picture);
        break;
    case YuvFormat::NV12:
        FUZZ_CHECK(planes.y == 0 && planes.u == planes.v &&
                       (planes.u == lumaBytes || planes.u == codedLumaBytes),
                   "the chroma plane follows the luma rows: " + picture);
        break;
    case YuvFormat::YUY2:
        FUZZ_CHECK(planes.y == 0, "packed rows from the buffer's start: " + picture);
        break;
    }
}

// ---- The conversion as the formulas say it, in double precision --------------------------------

struct Samples {
    int y, u, v;
};

// The samples of pixel (x, row), counted from the top left: its own luma, and the chroma of the
// 2 x 2 block it lies in (the pair of the row, for YUY2).
Samples samplesAt(YuvFormat format, const uint8_t* buffer, const YuvPlanes& planes, int x,
                  int row) {
    const uint8_t* lumaRow = buffer + planes.y + size_t(row) * planes.yStride;
    const size_t chromaRow = size_t(row / 2) * planes.chromaStride;
    switch (format) {
    case YuvFormat::I420:
    case YuvFormat::YV12:
        return {lumaRow[x], buffer[planes.u + chromaRow + x / 2],
                buffer[planes.v + chromaRow + x / 2]};
    case YuvFormat::NV12: {
        const uint8_t* uv = buffer + planes.u + chromaRow + 2 * size_t(x / 2);
        return {lumaRow[x], uv[0], uv[1]};
    }
    case YuvFormat::YUY2: {
        // Y0 U Y1 V for each pair of pixels.
        const uint8_t* pair = lumaRow + 4 * size_t(x / 2);
        return {pair[2 * (x & 1)], pair[1], pair[3]};
    }
    }
    return {0, 0, 0};
}

double clamped(double v) {
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

// Studio-range Y'CbCr to R'G'B': Y 16..235 is black to white, Cb and Cr 16..240 around 128;
// red = Y + 2 (1 - Kr) Cr, blue = Y + 2 (1 - Kb) Cb, green from Y = Kr R + Kg G + Kb B, with
// BT.601's or BT.709's Kr and Kb. Blue, green, red, each clamped to 0..255.
void bgrOf(YuvMatrix matrix, const Samples& s, double bgr[3]) {
    const double kr = matrix == YuvMatrix::Bt709 ? 0.2126 : 0.299;
    const double kb = matrix == YuvMatrix::Bt709 ? 0.0722 : 0.114;
    const double kg = 1 - kr - kb;
    const double luma = (s.y - 16) * 255.0 / 219.0;
    const double cb = (s.u - 128) * 255.0 / 224.0;
    const double cr = (s.v - 128) * 255.0 / 224.0;
    const double red = luma + 2 * (1 - kr) * cr;
    const double blue = luma + 2 * (1 - kb) * cb;
    const double green = (luma - kr * red - kb * blue) / kg;
    bgr[0] = clamped(blue);
    bgr[1] = clamped(green);
    bgr[2] = clamped(red);
}

constexpr uint8_t kPadding = 0xA5;

// Every pixel of the rows within one step of the formulas (rounding allows that much), the rows
// bottom-up; the padding at each row's end untouched.
void checkConversion(YuvFormat format, YuvMatrix matrix, const uint8_t* buffer,
                     const YuvPlanes& planes, int width, int height, const uint8_t* rows,
                     uint32_t stride) {
    for (int row = 0; row < height; ++row) {
        const uint8_t* out = rows + size_t(height - 1 - row) * stride;
        for (int x = 0; x < width; ++x) {
            double expected[3];
            const Samples s = samplesAt(format, buffer, planes, x, row);
            bgrOf(matrix, s, expected);
            for (int c = 0; c < 3; ++c) {
                FUZZ_CHECK(fabs(out[3 * x + c] - expected[c]) < 1.0,
                           "pixel (" + std::to_string(x) + ", " + std::to_string(row) + ") of " +
                               std::to_string(width) + " x " + std::to_string(height) +
                               ": component " + std::to_string(c) + " (blue, green, red) of Y " +
                               std::to_string(s.y) + " U " + std::to_string(s.u) + " V " +
                               std::to_string(s.v) + " is " + std::to_string(out[3 * x + c]) +
                               ", the formula gives " + std::to_string(expected[c]));
            }
        }
        for (uint32_t i = 3 * uint32_t(width); i < stride; ++i) {
            FUZZ_CHECK(out[i] == kPadding,
                       "the padding of row " + std::to_string(row) + " was written");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const YuvFormat format = input.PickValueInArray(kFormats);
    const YuvMatrix matrix = input.ConsumeBool() ? YuvMatrix::Bt709 : YuvMatrix::Bt601;
    // Sides from the media type, a few beyond what the layout accepts.
    const int codedWidth = input.ConsumeIntegralInRange<int>(-1, 16400);
    const int codedHeight = input.ConsumeIntegralInRange<int>(-1, 16400);
    const int shownWidth = input.ConsumeIntegralInRange<int>(1, codedWidth > 1 ? codedWidth : 1);
    const int shownHeight = input.ConsumeIntegralInRange<int>(1, codedHeight > 1 ? codedHeight : 1);
    const uint32_t stated = input.ConsumeBool() ? 0 : input.ConsumeIntegral<uint32_t>();
    const std::vector<uint8_t> rest = input.ConsumeRemainingBytes<uint8_t>();

    // The decoder's buffer, exactly its size.
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[rest.empty() ? 1 : rest.size()]);
    if (!rest.empty()) {
        memcpy(buffer.get(), rest.data(), rest.size());
    }

    YuvPlanes planes;
    if (!yuvLayout(format, codedWidth, codedHeight, stated, rest.size(), planes)) {
        return 0;
    }
    FUZZ_CHECK(codedWidth >= 1 && codedWidth <= kMaxDibSide && codedHeight >= 1 &&
                   codedHeight <= kMaxDibSide,
               "sides from 1 to " + std::to_string(kMaxDibSide));
    checkPlanes(format, codedWidth, codedHeight, stated, rest.size(), planes);

    const uint32_t stride = dibStride(shownWidth, 24);
    std::unique_ptr<uint8_t[]> rows(new uint8_t[size_t(stride) * size_t(shownHeight)]);
    memset(rows.get(), kPadding, size_t(stride) * size_t(shownHeight));
    yuvToBgr(format, matrix, buffer.get(), planes, shownWidth, shownHeight, rows.get(), stride);
    checkConversion(format, matrix, buffer.get(), planes, shownWidth, shownHeight, rows.get(),
                    stride);
    return 0;
}
