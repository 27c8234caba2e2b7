#include "media/picture/picture_levels.h"

#include "media/picture/dib_layout.h"

namespace standin {
namespace {

// Brightness and contrast act on each component alone: a table per call keeps them cheap. It
// holds each tone in 1/256 steps, so that saturation works on the exact tone and the result is
// rounded once, at the end: within half a step of the formulas, where rounding each stage to a
// byte (and truncating the divisions) left it up to four steps off.
constexpr int kToneOne = 256;

struct ToneTable {
    int32_t map[256];

    explicit ToneTable(const PictureLevels& levels) {
        const int factor = 128 + levels.contrast;
        for (int v = 0; v < 256; ++v) {
            // (v - 128) * factor / 128 + 128 + brightness, in 1/256 steps: the division by 128
            // is exact there.
            const int32_t tone = (v - 128) * factor * 2 + (128 + levels.brightness) * kToneOne;
            map[v] = tone < 0 ? 0 : tone > 255 * kToneOne ? 255 * kToneOne : tone;
        }
    }
};

// A value in 1/(256 * 128) steps rounded to a byte and clamped.
uint8_t roundedByte(int32_t scaled) {
    if (scaled <= 0) {
        return 0;
    }
    const int32_t v = (scaled + kToneOne * 64) / (kToneOne * 128);
    return static_cast<uint8_t>(v > 255 ? 255 : v);
}

// The grey of a colour, BT.601's luma weights in 1/65536 (they add up to 65536).
constexpr uint32_t kGreyRed = 19595, kGreyGreen = 38470, kGreyBlue = 7471;

void applyWithTable(uint8_t& r, uint8_t& g, uint8_t& b, const ToneTable& table, int saturation) {
    const int32_t rr = table.map[r], gg = table.map[g], bb = table.map[b];
    if (saturation == 0) {
        r = roundedByte(rr * 128);
        g = roundedByte(gg * 128);
        b = roundedByte(bb * 128);
        return;
    }
    // At most 255 * 256 * 65536 < 2^32.
    const int32_t grey = int32_t(
        (kGreyRed * uint32_t(rr) + kGreyGreen * uint32_t(gg) + kGreyBlue * uint32_t(bb) + 32768u) >>
        16);
    const int factor = 128 + saturation;
    r = roundedByte(grey * 128 + (rr - grey) * factor);
    g = roundedByte(grey * 128 + (gg - grey) * factor);
    b = roundedByte(grey * 128 + (bb - grey) * factor);
}

} // namespace

int clampLevel(int level) {
    return level < -128 ? -128 : level > 127 ? 127 : level;
}

void applyLevels(uint8_t& r, uint8_t& g, uint8_t& b, const PictureLevels& levels) {
    applyWithTable(r, g, b, ToneTable(levels), levels.saturation);
}

void applyLevelsToPixels(uint8_t* pixels, int width, int rows, int stride, int bytesPerPixel,
                         const PictureLevels& levels) {
    if (levels.neutral()) {
        return;
    }
    const ToneTable table(levels);
    for (int y = 0; y < rows; ++y) {
        uint8_t* p = pixels + static_cast<intptr_t>(y) * stride;
        for (int x = 0; x < width; ++x, p += bytesPerPixel) {
            applyWithTable(p[2], p[1], p[0], table, levels.saturation);
        }
    }
}

void applyLevelsToPalette(uint8_t* quads, int count, const PictureLevels& levels) {
    applyLevelsToPixels(quads, count, 1, count * 4, 4, levels);
}

void applyLevelsToFrame(uint8_t* dib, const DibParts& parts, const PictureLevels& levels) {
    uint8_t* colours = dib + parts.header;
    if (parts.bitCount <= 8) {
        applyLevelsToPalette(colours, int(parts.colourTable / 4), levels);
    } else if (parts.compression == kBiRgb && (parts.bitCount == 24 || parts.bitCount == 32)) {
        applyLevelsToPixels(colours + parts.colourTable, parts.width, parts.rows,
                            int(dibStride(parts.width, parts.bitCount)), parts.bitCount / 8,
                            levels);
    }
}

} // namespace standin
