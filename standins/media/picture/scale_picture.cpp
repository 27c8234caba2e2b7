#include "media/picture/scale_picture.h"

#include "media/picture/dib_layout.h"

#include <cstddef>
#include <cstring>
#include <vector>

namespace standin {

bool canScale(int bitCount, uint32_t compression) {
    return compression == 0 && (bitCount == 8 || bitCount == 24 || bitCount == 32);
}

void scalePicture(const SourcePicture& source, uint32_t* destination, int width, int height,
                  int stride) {
    const int sourceRows = source.height < 0 ? -source.height : source.height;
    if (source.width <= 0 || sourceRows <= 0 || width <= 0 || height <= 0) {
        return;
    }
    const uint32_t sourceStride = dibStride(source.width, uint16_t(source.bitCount));
    const int bytesPerPixel = source.bitCount / 8;
    std::vector<int> columns(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x) {
        columns[size_t(x)] = int(int64_t(x) * source.width / width) * bytesPerPixel;
    }
    uint32_t colours[256] = {};
    if (source.bitCount == 8) {
        for (int i = 0; i < source.paletteEntries && i < 256; ++i) {
            const uint8_t* q = source.palette + 4 * i;
            colours[i] = uint32_t(q[0]) | uint32_t(q[1]) << 8 | uint32_t(q[2]) << 16;
        }
    }
    for (int y = 0; y < height; ++y) {
        int row = int(int64_t(y) * sourceRows / height);
        if (source.height > 0) {
            row = sourceRows - 1 - row; // bottom-up
        }
        const uint8_t* line = source.pixels + size_t(row) * sourceStride;
        uint32_t* out = destination + size_t(y) * size_t(stride);
        if (source.bitCount == 8) {
            for (int x = 0; x < width; ++x) {
                out[x] = colours[line[columns[size_t(x)]]];
            }
        } else {
            for (int x = 0; x < width; ++x) {
                const uint8_t* p = line + columns[size_t(x)];
                out[x] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
            }
        }
    }
}

bool drawPackedDib(const uint8_t* dib, const DibParts& parts, const FrameTarget& target) {
    if (!canScale(parts.bitCount, parts.compression) || target.pixels == nullptr) {
        return false;
    }
    int32_t height = 0;
    std::memcpy(&height, dib + 8, sizeof height); // negative: top-down rows
    const SourcePicture source{dib + parts.header + parts.colourTable,
                               parts.width,
                               height < 0 ? -parts.rows : parts.rows,
                               parts.bitCount,
                               dib + parts.header,
                               int(parts.colourTable / 4)};
    scalePicture(source, target.pixels, target.width, target.height, target.stride);
    // The levels act on each colour alone, so they can follow the scaling.
    applyLevelsToPixels(reinterpret_cast<uint8_t*>(target.pixels), target.width, target.height,
                        target.stride * 4, 4, target.levels);
    return true;
}

} // namespace standin
