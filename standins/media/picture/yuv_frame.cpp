#include "media/picture/yuv_frame.h"

#include "media/picture/dib_layout.h"
#include "media/picture/yuv_to_target.h"

#include <cstring>

namespace standin {

bool drawYuv(const YuvShape& shape, const uint8_t* data, size_t length, const FrameTarget& target) {
    YuvPlanes planes;
    if (shape.width <= 0 || shape.height <= 0 || shape.width > kMaxDibSide ||
        shape.height > kMaxDibSide ||
        !yuvLayout(shape.format, shape.codedWidth, shape.codedHeight, shape.lumaStride, length,
                   planes)) {
        return false;
    }
    yuvToTarget(shape.format, shape.matrix, data, planes, shape.width, shape.height, target);
    return true;
}

// As drawn, at the picture's own size, then as 24-bit rows from the bottom up.
bool yuvPackedDib(const YuvShape& shape, const uint8_t* data, size_t length,
                  const PictureLevels& levels, std::vector<uint8_t>& dib) {
    std::vector<uint32_t> pixels(size_t(shape.width > 0 ? shape.width : 0) *
                                 size_t(shape.height > 0 ? shape.height : 0));
    FrameTarget target;
    target.pixels = pixels.data();
    target.width = shape.width;
    target.height = shape.height;
    target.stride = shape.width;
    target.levels = levels;
    if (!drawYuv(shape, data, length, target)) {
        return false;
    }
    const uint32_t stride = dibStride(shape.width, 24);
    dib.assign(40 + size_t(stride) * size_t(shape.height), 0);
    const uint32_t fields[] = {
        40,     uint32_t(shape.width),          uint32_t(shape.height), 1 | 24u << 16,
        kBiRgb, stride * uint32_t(shape.height)};
    std::memcpy(dib.data(), fields, sizeof fields); // little-endian, as BITMAPINFOHEADER
    for (int y = 0; y < shape.height; ++y) {
        const uint32_t* from = pixels.data() + size_t(y) * size_t(shape.width);
        uint8_t* to = dib.data() + 40 + size_t(shape.height - 1 - y) * stride;
        for (int x = 0; x < shape.width; ++x, to += 3) {
            to[0] = uint8_t(from[x]);
            to[1] = uint8_t(from[x] >> 8);
            to[2] = uint8_t(from[x] >> 16);
        }
    }
    return true;
}

} // namespace standin
