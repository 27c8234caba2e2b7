#include "media/picture/dib_layout.h"

#include "media/little_endian.h"

namespace standin {
namespace {

uint64_t magnitude(int32_t v) {
    return v < 0 ? uint64_t(-int64_t(v)) : uint64_t(v);
}

bool bitCountKnown(uint16_t bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

bool compressionFits(uint32_t compression, uint16_t bits) {
    switch (compression) {
    case kBiRgb:
        return true;
    case kBiRle8:
        return bits == 8;
    case kBiRle4:
        return bits == 4;
    case kBiBitfields:
        return bits == 16 || bits == 32;
    default:
        return false;
    }
}

} // namespace

uint32_t dibStride(int32_t width, uint16_t bitCount) {
    const uint32_t w = uint32_t(width < 0 ? -width : width);
    return (w * bitCount + 31) / 32 * 4;
}

uint32_t dibImageBytes(int32_t width, int32_t height, uint16_t bitCount) {
    return dibStride(width, bitCount) * uint32_t(height < 0 ? -height : height);
}

uint32_t dibColourTableBytes(uint32_t headerSize, uint16_t bitCount, uint32_t clrUsed,
                             uint32_t compression) {
    // Behind a 40-byte header a bit-field picture's three masks come first, then the colours it
    // uses, if it says it uses any.
    const uint32_t masks = compression == kBiBitfields && headerSize == 40 ? 12 : 0;
    if (clrUsed != 0) {
        return masks + 4 * clrUsed;
    }
    if (bitCount <= 8) {
        return 4u << bitCount;
    }
    return masks;
}

bool checkPackedDib(const uint8_t* dib, uint64_t available, DibParts& parts) {
    parts = DibParts();
    if (dib == nullptr || available < kMinDibHeader) {
        return false;
    }
    const uint32_t headerSize = readLe32(dib);
    const int32_t width = int32_t(readLe32(dib + 4));
    const int32_t height = int32_t(readLe32(dib + 8));
    const uint16_t bits = readLe16(dib + 14);
    const uint32_t compression = readLe32(dib + 16);
    const uint32_t sizeImage = readLe32(dib + 20);
    const uint32_t colours = readLe32(dib + 32);
    const uint64_t rows = magnitude(height);
    if (headerSize < kMinDibHeader || headerSize > kMaxDibHeader || width <= 0 ||
        width > kMaxDibSide || rows == 0 || rows > uint64_t(kMaxDibSide) || !bitCountKnown(bits) ||
        !compressionFits(compression, bits) || colours > kMaxDibColours) {
        return false;
    }
    const uint64_t stride = (uint64_t(width) * bits + 31) / 32 * 4;
    const bool runLength = compression == kBiRle8 || compression == kBiRle4;
    const uint64_t table = dibColourTableBytes(headerSize, bits, colours, compression);
    const uint64_t image = runLength ? sizeImage : stride * rows;
    if (uint64_t(headerSize) + table + image > available) {
        return false;
    }
    parts.header = headerSize;
    parts.colourTable = uint32_t(table);
    parts.image = uint32_t(image);
    parts.width = width;
    parts.rows = int32_t(rows);
    parts.bitCount = bits;
    parts.compression = compression;
    return true;
}

uint64_t dibClaimedBytes(const uint8_t* dib, uint64_t available) {
    if (dib == nullptr || available < kMinDibHeader) {
        return 0;
    }
    return uint64_t(readLe32(dib)) + uint64_t(readLe32(dib + 32)) * 4 + readLe32(dib + 20);
}

} // namespace standin
