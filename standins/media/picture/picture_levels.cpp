#include "media/picture/picture_levels.h"

#include "media/picture/dib_layout.h"

namespace standin {
namespace {

uint8_t clampByte(int v) {
    return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Brightness and contrast act on each component alone; a table per call keeps them cheap.
struct ToneTable {
    uint8_t map[256];

    explicit ToneTable(const PictureLevels& levels) {
        const int factor = 128 + levels.contrast;
        for (int v = 0; v < 256; ++v) {
            map[v] = clampByte((v - 128) * factor / 128 + 128 + levels.brightness);
        }
    }
};

void applyWithTable(uint8_t& r, uint8_t& g, uint8_t& b, const ToneTable& table, int saturation) {
    int rr = table.map[r], gg = table.map[g], bb = table.map[b];
    if (saturation != 0) {
        const int grey = (77 * rr + 150 * gg + 29 * bb) >> 8;
        const int factor = 128 + saturation;
        rr = grey + (rr - grey) * factor / 128;
        gg = grey + (gg - grey) * factor / 128;
        bb = grey + (bb - grey) * factor / 128;
    }
    r = clampByte(rr);
    g = clampByte(gg);
    b = clampByte(bb);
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
