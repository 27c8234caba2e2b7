// A decoded frame through the stand-in engine's picture path: the header check against the
// bytes the reader holds, then what the player does with a frame that passed it (copy, picture
// levels on the palette or the pixels) and what the painter does (scale it into the window's
// pixels). Nothing may be read or written beyond what was checked; the levels and the scaling
// are compared, pixel by pixel, with plain versions written from their formulas. Input: three
// picture levels and the window's width and height (one byte each), then the frame as the
// reader holds it.
#include "fuzz_check.h"

#include "media/picture/dib_layout.h"
#include "media/little_endian.h"
#include "media/picture/picture_levels.h"
#include "media/picture/scale_picture.h"

#include <math.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace standin;

constexpr size_t kSettingsBytes = 5;

void writeLe32(uint8_t* p, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        p[i] = uint8_t(value >> (8 * i));
    }
}

// What the checked parts promise about the header they came from.
void checkParts(const uint8_t* dib, size_t available, const DibParts& parts) {
    FUZZ_CHECK(parts.total() <= available, "the parts fit the bytes held");
    FUZZ_CHECK(parts.header == readLe32(dib) && parts.header >= kMinDibHeader &&
                   parts.header <= kMaxDibHeader,
               "the header is 40 to 124 bytes");
    FUZZ_CHECK(parts.width >= 1 && parts.width <= kMaxDibSide && parts.rows >= 1 &&
                   parts.rows <= kMaxDibSide,
               "sides from 1 to " + std::to_string(kMaxDibSide));
    // What a reader of the DIB (GDI, a BMP viewer) skips before the pixels: behind a 40-byte
    // header a bit-field picture's three masks, then the colours it uses.
    const uint32_t colours = readLe32(dib + 32);
    const uint32_t masks = parts.compression == kBiBitfields && parts.header == 40 ? 12 : 0;
    const uint32_t table = masks + (colours != 0          ? 4 * colours
                                    : parts.bitCount <= 8 ? 4u << parts.bitCount
                                                          : 0);
    FUZZ_CHECK(colours <= kMaxDibColours && parts.colourTable == table,
               "colour table of " + std::to_string(parts.colourTable) + " bytes, expected " +
                   std::to_string(table) + " (" + std::to_string(colours) + " colours)");
    if (parts.compression == kBiRgb || parts.compression == kBiBitfields) {
        FUZZ_CHECK(uint64_t(parts.image) ==
                       uint64_t(dibStride(parts.width, parts.bitCount)) * uint64_t(parts.rows),
                   "plain pixels are whole rows");
    }
}

// ---- The levels as their formulas say, in double precision -------------------------------------

double clamped(double v) {
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

// Contrast scales each component's distance from mid grey by (128 + contrast) / 128, brightness
// is added to it; then saturation scales each component's distance from the colour's grey
// (BT.601's luma weights) by (128 + saturation) / 128. Components stay within 0..255 at each
// stage.
void levelled(const PictureLevels& levels, const uint8_t in[3], double out[3]) {
    double tone[3];
    for (int i = 0; i < 3; ++i) {
        tone[i] = clamped((in[i] - 128.0) * (128.0 + levels.contrast) / 128.0 + 128.0 +
                          levels.brightness);
    }
    // in[] and out[] are blue, green, red.
    const double grey = 0.114 * tone[0] + 0.587 * tone[1] + 0.299 * tone[2];
    for (int i = 0; i < 3; ++i) {
        out[i] = clamped(grey + (tone[i] - grey) * (128.0 + levels.saturation) / 128.0);
    }
}

// Three bytes blue, green, red that the levels turned `before` into: each within one step of
// the formula, which rounding allows.
void checkLevelled(const PictureLevels& levels, const uint8_t* before, const uint8_t* after,
                   const char* where) {
    double expected[3];
    levelled(levels, before, expected);
    for (int i = 0; i < 3; ++i) {
        FUZZ_CHECK(fabs(after[i] - expected[i]) < 1.0,
                   std::string(where) + ": component " + std::to_string(i) + " of (" +
                       std::to_string(before[0]) + ", " + std::to_string(before[1]) + ", " +
                       std::to_string(before[2]) + ") with levels " +
                       std::to_string(levels.brightness) + ", " + std::to_string(levels.contrast) +
                       ", " + std::to_string(levels.saturation) + " became " +
                       std::to_string(after[i]) + ", the formula gives " +
                       std::to_string(expected[i]));
    }
}

// The frame after the levels, against the frame before: a palettised picture's colours change
// (their fourth byte stays), a plain 24- or 32-bit picture's pixels change (each row's padding
// and a 32-bit pixel's fourth byte stay); every other byte stays as it was.
void checkLevelledFrame(const uint8_t* before, const uint8_t* after, const DibParts& parts,
                        const PictureLevels& levels) {
    std::vector<bool> levelledByte(parts.total(), false);
    if (!levels.neutral() && parts.bitCount <= 8) {
        for (uint32_t quad = 0; quad < parts.colourTable / 4; ++quad) {
            const size_t at = parts.header + 4 * size_t(quad);
            checkLevelled(levels, before + at, after + at, "a palette colour");
            levelledByte[at] = levelledByte[at + 1] = levelledByte[at + 2] = true;
        }
    } else if (!levels.neutral() && parts.compression == kBiRgb &&
               (parts.bitCount == 24 || parts.bitCount == 32)) {
        const size_t pixels = size_t(parts.header) + parts.colourTable;
        const size_t stride = dibStride(parts.width, parts.bitCount);
        for (int32_t row = 0; row < parts.rows; ++row) {
            for (int32_t x = 0; x < parts.width; ++x) {
                const size_t at = pixels + size_t(row) * stride + size_t(x) * (parts.bitCount / 8);
                checkLevelled(levels, before + at, after + at, "a pixel");
                levelledByte[at] = levelledByte[at + 1] = levelledByte[at + 2] = true;
            }
        }
    }
    for (size_t i = 0; i < parts.total(); ++i) {
        FUZZ_CHECK(levelledByte[i] || before[i] == after[i],
                   "byte " + std::to_string(i) + " of the frame changed, which no level touches");
    }
}

// ---- Nearest-neighbour scaling as its formula says -------------------------------------------

// The window's pixel (x, y), counted from the top left: the source pixel at
// floor(x * width / windowWidth), floor(y * rows / windowHeight) from the top left, in the
// window's blue-green-red-x form; a palette index beyond the palette shows black.
uint32_t scaledPixel(const uint8_t* frame, const DibParts& parts, int32_t headerHeight, int x,
                     int y, int windowWidth, int windowHeight) {
    const int sx = int(floor(double(x) * parts.width / windowWidth));
    const int fromTop = int(floor(double(y) * parts.rows / windowHeight));
    const int row = headerHeight > 0 ? parts.rows - 1 - fromTop : fromTop;
    const uint8_t* pixels = frame + parts.header + parts.colourTable;
    const uint8_t* p = pixels + size_t(row) * dibStride(parts.width, parts.bitCount) +
                       size_t(sx) * (parts.bitCount / 8);
    if (parts.bitCount == 8) {
        const uint32_t colours = readLe32(frame + 32) != 0 ? readLe32(frame + 32) : 256;
        if (*p >= colours) {
            return 0;
        }
        p = frame + parts.header + 4 * size_t(*p);
    }
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}

void checkScaled(const uint8_t* frame, const DibParts& parts, const uint32_t* window,
                 int windowWidth, int windowHeight) {
    const int32_t headerHeight = int32_t(readLe32(frame + 8));
    for (int y = 0; y < windowHeight; ++y) {
        for (int x = 0; x < windowWidth; ++x) {
            const uint32_t expected =
                scaledPixel(frame, parts, headerHeight, x, y, windowWidth, windowHeight);
            FUZZ_CHECK(window[size_t(y) * windowWidth + x] == expected,
                       "window pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") of " +
                           std::to_string(windowWidth) + " x " + std::to_string(windowHeight) +
                           " from " + std::to_string(parts.width) + " x " +
                           std::to_string(parts.rows) + " at " + std::to_string(parts.bitCount) +
                           " bits is not the source pixel nearest-neighbour scaling names");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kSettingsBytes) {
        return 0;
    }
    PictureLevels levels;
    levels.brightness = clampLevel(int8_t(data[0]));
    levels.contrast = clampLevel(int8_t(data[1]));
    levels.saturation = clampLevel(int8_t(data[2]));
    const int windowWidth = 1 + data[3] % 64;
    const int windowHeight = 1 + data[4] % 64;

    // The reader's bytes in a buffer of exactly their size.
    const size_t available = size - kSettingsBytes;
    std::unique_ptr<uint8_t[]> held(new uint8_t[available == 0 ? 1 : available]);
    memcpy(held.get(), data + kSettingsBytes, available);

    dibClaimedBytes(held.get(), available);
    DibParts parts;
    if (!checkPackedDib(held.get(), available, parts)) {
        return 0;
    }
    checkParts(held.get(), available, parts);

    // The player's copy of the frame, exactly as long as the parts.
    std::unique_ptr<uint8_t[]> frame(new uint8_t[parts.total()]);
    memcpy(frame.get(), held.get(), parts.total());
    writeLe32(frame.get() + 20, parts.image);
    const std::vector<uint8_t> before(frame.get(), frame.get() + parts.total());
    applyLevelsToFrame(frame.get(), parts, levels);
    checkLevelledFrame(before.data(), frame.get(), parts, levels);

    // The painter reads the copy's own header fields, as it does with the frame it is given.
    if (canScale(parts.bitCount, parts.compression)) {
        const uint8_t* header = frame.get();
        const uint32_t tableBytes = dibColourTableBytes(
            readLe32(header), readLe16(header + 14), readLe32(header + 32), readLe32(header + 16));
        const SourcePicture source{header + readLe32(header) + tableBytes,
                                   int32_t(readLe32(header + 4)),
                                   int32_t(readLe32(header + 8)),
                                   readLe16(header + 14),
                                   header + readLe32(header),
                                   int(tableBytes / 4)};
        std::unique_ptr<uint32_t[]> window(new uint32_t[size_t(windowWidth) * windowHeight]);
        scalePicture(source, window.get(), windowWidth, windowHeight, windowWidth);
        checkScaled(frame.get(), parts, window.get(), windowWidth, windowHeight);
    }
    return 0;
}
