// The BMP file written for a snapshot: a 14-byte file header in front of the engine's packed DIB.
#pragma once

#include <stddef.h>
#include <stdint.h>

struct BmpFileLayout {
    uint32_t paletteEntries; // biClrUsed, or 2^biBitCount for 8 bits or less, else 0
    uint32_t bitmapBytes;    // biSize + colour masks + 4 * paletteEntries + pixel bytes
    uint32_t fileSize;       // 14 + bitmapBytes
    uint32_t pixelOffset;    // 14 + biSize + colour masks + 4 * paletteEntries
};

constexpr size_t kBmpFileHeaderSize = 14;

// Reads biSize, biBitCount, biCompression, biSizeImage and biClrUsed of the packed DIB. An
// uncompressed (BI_RGB or BI_BITFIELDS) bitmap may carry biSizeImage 0; its pixel bytes are then
// computed from width, height and bit depth (rows padded to 4 bytes). A BI_BITFIELDS bitmap with
// a 40-byte header has its three 32-bit colour masks right behind the header.
BmpFileLayout bmpLayoutOf(const uint8_t* dib);

// The 14 bytes: "BM", file size, two reserved zero words, pixel offset; little-endian.
void writeBmpFileHeader(const BmpFileLayout& layout, uint8_t out[kBmpFileHeaderSize]);
