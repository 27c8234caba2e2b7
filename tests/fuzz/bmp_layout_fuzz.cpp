// The snapshot's BMP file header from the engine's bitmap header, against the sizes worked out
// in 64 bits: the file's 32-bit fields are those sums modulo 2^32, and for any header a real
// frame can have (a header of 40 to 124 bytes, at most 256 colours, sides up to 65535, pixels
// that a 32-bit process can hold) nothing wraps and the pixels start inside the file.
// Input: the header's bytes, zero-padded to 40.
#include "fuzz_check.h"

#include "playback/bmp_file.h"

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <memory>
#include <string>

namespace {

constexpr size_t kInfoHeaderSize = 40; // BITMAPINFOHEADER, the least the engine hands out

uint64_t readLittle(const uint8_t* p, int bytes) {
    uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        value = value << 8 | p[i];
    }
    return value;
}

struct Expected {
    uint64_t palette;
    uint64_t bitmapBytes;
    uint64_t fileSize;
    uint64_t pixelOffset;
    bool realistic;
};

Expected expectedLayout(const uint8_t* dib) {
    const uint64_t headerSize = readLittle(dib, 4);
    const int64_t width = int32_t(readLittle(dib + 4, 4));
    const int64_t height = int32_t(readLittle(dib + 8, 4));
    const uint64_t bitCount = readLittle(dib + 14, 2);
    const uint64_t compression = readLittle(dib + 16, 4);
    const uint64_t clrUsed = readLittle(dib + 32, 4);

    Expected e;
    e.palette = clrUsed != 0 ? clrUsed : bitCount <= 8 ? uint64_t(1) << bitCount : 0;
    uint64_t pixelBytes = readLittle(dib + 20, 4);
    const uint64_t bitFields = 3; // uncompressed, with three colour masks
    if (pixelBytes == 0 && (compression == 0 || compression == bitFields)) {
        // Rows padded to 4 bytes, both sides as the 32-bit arithmetic of a real frame sees them.
        const uint64_t rowBytes = (uint32_t(width) * uint32_t(bitCount) + 31) / 32 * 4;
        pixelBytes = uint32_t(rowBytes * (height < 0 ? uint64_t(-height) : uint64_t(height)));
    }
    // A 40-byte header of a bit-field bitmap is followed by its three 32-bit masks.
    const uint64_t masks = compression == bitFields && headerSize == kInfoHeaderSize ? 12 : 0;
    e.pixelOffset = 14 + headerSize + masks + 4 * e.palette;
    e.bitmapBytes = headerSize + masks + 4 * e.palette + pixelBytes;
    e.fileSize = 14 + e.bitmapBytes;
    const bool knownDepth = bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 ||
                            bitCount == 24 || bitCount == 32;
    e.realistic = headerSize >= 40 && headerSize <= 124 && knownDepth && clrUsed <= 256 &&
                  width > -65536 && width < 65536 && height > -65536 && height < 65536 &&
                  pixelBytes < 0x80000000u;
    return e;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const size_t headerBytes = size < kInfoHeaderSize ? kInfoHeaderSize : size;
    std::unique_ptr<uint8_t[]> dib(new uint8_t[headerBytes]());
    memcpy(dib.get(), data, size);

    const BmpFileLayout layout = bmpLayoutOf(dib.get());
    const Expected e = expectedLayout(dib.get());
    FUZZ_CHECK(layout.paletteEntries == uint32_t(e.palette), "palette entries");
    FUZZ_CHECK(layout.bitmapBytes == uint32_t(e.bitmapBytes), "bitmap bytes");
    FUZZ_CHECK(layout.fileSize == uint32_t(e.fileSize), "file size");
    FUZZ_CHECK(layout.pixelOffset == uint32_t(e.pixelOffset), "pixel offset");
    if (e.realistic) {
        FUZZ_CHECK(e.fileSize <= UINT32_MAX && layout.pixelOffset <= layout.fileSize,
                   "a real frame's file fits its 32-bit sizes, pixels inside it");
    }

    uint8_t header[kBmpFileHeaderSize];
    writeBmpFileHeader(layout, header);
    FUZZ_CHECK(header[0] == 'B' && header[1] == 'M' &&
                   readLittle(header + 2, 4) == layout.fileSize && readLittle(header + 6, 4) == 0 &&
                   readLittle(header + 10, 4) == layout.pixelOffset,
               "the file header holds \"BM\", the file size, two zero words and the pixel offset");
    return 0;
}
