#include "dib_layout.h"

namespace standin {

uint32_t dibStride(int32_t width, uint16_t bitCount) {
    const uint32_t w = uint32_t(width < 0 ? -width : width);
    return (w * bitCount + 31) / 32 * 4;
}

uint32_t dibImageBytes(int32_t width, int32_t height, uint16_t bitCount) {
    return dibStride(width, bitCount) * uint32_t(height < 0 ? -height : height);
}

uint32_t dibColourTableBytes(uint32_t headerSize, uint16_t bitCount, uint32_t clrUsed,
                             uint32_t compression) {
    if (clrUsed != 0) {
        return 4 * clrUsed;
    }
    if (bitCount <= 8) {
        return 4u << bitCount;
    }
    return compression == kBiBitfields && headerSize == 40 ? 12 : 0;
}

} // namespace standin
