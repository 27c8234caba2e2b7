#include "playback/bmp_file.h"

namespace {

constexpr uint32_t kUncompressed = 0; // BI_RGB
constexpr uint32_t kBitFields = 3;    // BI_BITFIELDS: uncompressed, with colour masks
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kColourMasksSize = 12;

uint32_t readU16(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8;
}

uint32_t readU32(const uint8_t* p) {
    return readU16(p) | readU16(p + 2) << 16;
}

void writeU32(uint8_t* p, uint32_t value) {
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
    p[2] = static_cast<uint8_t>(value >> 16);
    p[3] = static_cast<uint8_t>(value >> 24);
}

// Rows padded to whole 32-bit words; a negative height only marks a top-down bitmap.
uint32_t uncompressedPixelBytes(uint32_t width, uint32_t height, uint32_t bitCount) {
    const uint32_t rows = (height & 0x80000000u) != 0 ? 0u - height : height;
    return (width * bitCount + 31) / 32 * 4 * rows;
}

} // namespace

BmpFileLayout bmpLayoutOf(const uint8_t* dib) {
    const uint32_t headerSize = readU32(dib + 0);
    const uint32_t bitCount = readU16(dib + 14);
    const uint32_t compression = readU32(dib + 16);
    const uint32_t clrUsed = readU32(dib + 32);

    uint32_t pixelBytes = readU32(dib + 20);
    const bool uncompressed = compression == kUncompressed || compression == kBitFields;
    if (pixelBytes == 0 && uncompressed) {
        pixelBytes = uncompressedPixelBytes(readU32(dib + 4), readU32(dib + 8), bitCount);
    }

    BmpFileLayout layout;
    if (clrUsed != 0) {
        layout.paletteEntries = clrUsed;
    } else {
        layout.paletteEntries = bitCount <= 8 ? 1u << bitCount : 0;
    }
    // Behind a 40-byte header, a bit-field bitmap's three colour masks belong to the header
    // block: before the pixels, in the pixel offset and in the size. (Larger headers hold them.)
    const uint32_t masks =
        compression == kBitFields && headerSize == kInfoHeaderSize ? kColourMasksSize : 0;
    const uint32_t headerAndPalette = headerSize + masks + 4 * layout.paletteEntries;
    layout.bitmapBytes = headerAndPalette + pixelBytes;
    layout.fileSize = static_cast<uint32_t>(kBmpFileHeaderSize) + layout.bitmapBytes;
    layout.pixelOffset = static_cast<uint32_t>(kBmpFileHeaderSize) + headerAndPalette;
    return layout;
}

void writeBmpFileHeader(const BmpFileLayout& layout, uint8_t out[kBmpFileHeaderSize]) {
    out[0] = 'B';
    out[1] = 'M';
    writeU32(out + 2, layout.fileSize);
    writeU32(out + 6, 0); // two reserved words
    writeU32(out + 10, layout.pixelOffset);
}
