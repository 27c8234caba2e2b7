// Sizes inside a packed device-independent bitmap (header, colour table, pixels), and the check
// that a decoded frame holds everything its header claims before anything is copied from it.
#pragma once

#include <cstdint>

namespace standin {

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiRle8 = 1;
constexpr uint32_t kBiRle4 = 2;
constexpr uint32_t kBiBitfields = 3;

// Header sizes from BITMAPINFOHEADER (40) to BITMAPV5HEADER (124).
constexpr uint32_t kMinDibHeader = 40;
constexpr uint32_t kMaxDibHeader = 124;
constexpr uint32_t kMaxDibColours = 256;
// Wider or taller pictures than any video format makes are refused.
constexpr int32_t kMaxDibSide = 16384;

// Bytes of one row of pixels, padded to four bytes.
uint32_t dibStride(int32_t width, uint16_t bitCount);
// Bytes of all pixels.
uint32_t dibImageBytes(int32_t width, int32_t height, uint16_t bitCount);
// Bytes between the header and the pixels: the colour table, after the three masks of a
// BI_BITFIELDS picture with a 40-byte header.
uint32_t dibColourTableBytes(uint32_t headerSize, uint16_t bitCount, uint32_t clrUsed,
                             uint32_t compression);

// The three parts of a packed DIB that passed checkPackedDib.
struct DibParts {
    uint32_t header = 0;
    uint32_t colourTable = 0;
    uint32_t image = 0; // stride x rows, or biSizeImage of an RLE picture
    int32_t width = 0;
    int32_t rows = 0;
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t total() const { return header + colourTable + image; }
};

// Reads the header at the start of dib (little-endian BITMAPINFOHEADER fields) and checks that
// header, colour table and pixels fit into the `available` bytes the reader holds from dib on:
// header size 40..124, 1 to kMaxDibSide pixels each way, 1, 4, 8, 16, 24 or 32 bits, plain, RLE
// or bit-field pixels, at most 256 colours, every size worked out in 64 bits. False when any
// check fails; dib is not read beyond the first `available` bytes either way.
bool checkPackedDib(const uint8_t* dib, uint64_t available, DibParts& parts);

// The bytes a packed DIB accounts for itself: its header size, biClrUsed colours and
// biSizeImage, in 64 bits; 0 when fewer than 40 bytes can be read. A decoder's picture holds
// just these.
uint64_t dibClaimedBytes(const uint8_t* dib, uint64_t available);

} // namespace standin
