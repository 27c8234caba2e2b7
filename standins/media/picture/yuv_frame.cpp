#include "media/picture/yuv_frame.h"

#include "media/picture/dib_layout.h"
#include "media/picture/picture_levels.h"
#include "media/picture/scale_picture.h"

#include <cstring>

namespace standin {
namespace {

bool toDib(const YuvShape& s, const uint8_t* data, size_t length, std::vector<uint8_t>& dib,
           DibParts& parts) {
    YuvPlanes planes;
    if (s.width <= 0 || s.height <= 0 || s.width > kMaxDibSide || s.height > kMaxDibSide ||
        !yuvLayout(s.format, s.codedWidth, s.codedHeight, s.lumaStride, length, planes)) {
        return false;
    }
    const uint32_t stride = dibStride(s.width, 24);
    dib.assign(40 + size_t(stride) * size_t(s.height), 0);
    uint8_t header[40] = {};
    const uint32_t fields[] = {
        40,     uint32_t(s.width),          uint32_t(s.height), 1 | 24u << 16,
        kBiRgb, stride * uint32_t(s.height)};
    std::memcpy(header, fields, sizeof fields); // little-endian, as BITMAPINFOHEADER
    std::memcpy(dib.data(), header, sizeof header);
    yuvToBgr(s.format, s.matrix, data, planes, s.width, s.height, dib.data() + 40, stride);
    return checkPackedDib(dib.data(), dib.size(), parts);
}

} // namespace

bool drawYuv(const YuvShape& shape, const uint8_t* data, size_t length, const FrameTarget& target) {
    thread_local std::vector<uint8_t> dib;
    DibParts parts;
    return toDib(shape, data, length, dib, parts) && drawPackedDib(dib.data(), parts, target);
}

bool yuvPackedDib(const YuvShape& shape, const uint8_t* data, size_t length,
                  const PictureLevels& levels, std::vector<uint8_t>& dib) {
    DibParts parts;
    if (!toDib(shape, data, length, dib, parts)) {
        return false;
    }
    applyLevelsToFrame(dib.data(), parts, levels);
    return true;
}

} // namespace standin
