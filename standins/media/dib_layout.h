// Sizes inside a packed device-independent bitmap (header, colour table, pixels).
#pragma once

#include <cstdint>

namespace standin {

constexpr uint32_t kBiBitfields = 3;

// Bytes of one row of pixels, padded to four bytes.
uint32_t dibStride(int32_t width, uint16_t bitCount);
// Bytes of all pixels.
uint32_t dibImageBytes(int32_t width, int32_t height, uint16_t bitCount);
// Bytes between the header and the pixels: the colour table, or the three masks of a
// BI_BITFIELDS picture with a 40-byte header.
uint32_t dibColourTableBytes(uint32_t headerSize, uint16_t bitCount, uint32_t clrUsed,
                             uint32_t compression);

} // namespace standin
