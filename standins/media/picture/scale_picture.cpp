#include "media/picture/scale_picture.h"

#include "media/picture/dib_layout.h"

#include <cstddef>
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

} // namespace standin
