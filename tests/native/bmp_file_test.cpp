#include "playback/bmp_file.h"

#include <gtest/gtest.h>

#include <string.h>
#include <vector>

namespace {

struct DibHeader {
    uint32_t size;
    int32_t width, height;
    uint16_t bitCount;
    uint32_t compression, sizeImage, clrUsed;
};

void putLittleEndian(std::vector<uint8_t>& bytes, size_t offset, uint32_t value, int width) {
    for (int i = 0; i < width; ++i) {
        bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// The header as the engine hands it out, at the offsets of BITMAPINFOHEADER.
std::vector<uint8_t> packedHeader(const DibHeader& h) {
    std::vector<uint8_t> bytes(h.size < 40 ? 40 : h.size, 0);
    putLittleEndian(bytes, 0, h.size, 4);
    putLittleEndian(bytes, 4, static_cast<uint32_t>(h.width), 4);
    putLittleEndian(bytes, 8, static_cast<uint32_t>(h.height), 4);
    putLittleEndian(bytes, 12, 1, 2); // planes
    putLittleEndian(bytes, 14, h.bitCount, 2);
    putLittleEndian(bytes, 16, h.compression, 4);
    putLittleEndian(bytes, 20, h.sizeImage, 4);
    putLittleEndian(bytes, 32, h.clrUsed, 4);
    return bytes;
}

struct LayoutCase {
    const char* situation;
    DibHeader header;
    uint32_t paletteEntries, fileSize, pixelOffset;
};

constexpr uint32_t kBiRgb = 0, kBiRle8 = 1, kBiBitFields = 3;

TEST(BmpLayout, PaletteAndSizesFromTheHeader) {
    const LayoutCase cases[] = {
        {"24-bit 640 x 480", {40, 640, 480, 24, kBiRgb, 921600, 0}, 0, 921654, 54},
        {"8-bit, full palette",
         {40, 320, 240, 8, kBiRgb, 76800, 0},
         256,
         14 + 40 + 1024 + 76800,
         1078},
        {"8-bit, 16 colours used",
         {40, 320, 240, 8, kBiRgb, 76800, 16},
         16,
         14 + 40 + 64 + 76800,
         118},
        {"4-bit, full palette", {40, 32, 32, 4, kBiRgb, 512, 0}, 16, 14 + 40 + 64 + 512, 118},
        {"32-bit, no palette", {40, 16, 16, 32, kBiRgb, 1024, 0}, 0, 14 + 40 + 1024, 54},
        {"larger header", {124, 16, 16, 24, kBiRgb, 768, 0}, 0, 14 + 124 + 768, 138},
        {"uncompressed, size 0: rows padded to 4 bytes",
         {40, 641, 480, 24, kBiRgb, 0, 0},
         0,
         14 + 40 + 1924 * 480,
         54},
        {"uncompressed, size 0, top-down", {40, 640, -480, 24, kBiRgb, 0, 0}, 0, 921654, 54},
        {"uncompressed, size 0, 1-bit", {40, 33, 2, 1, kBiRgb, 0, 0}, 2, 14 + 40 + 8 + 8 * 2, 62},
        {"compressed, size 0 stays 0", {40, 320, 240, 8, kBiRle8, 0, 0}, 256, 14 + 40 + 1024, 1078},
        // The three masks behind a 40-byte header come before the pixels.
        {"16-bit bit fields", {40, 640, 480, 16, kBiBitFields, 614400, 0}, 0, 614466, 66},
        {"32-bit bit fields, size 0", {40, 3, 2, 32, kBiBitFields, 0, 0}, 0, 14 + 52 + 24, 66},
        {"bit fields in a larger header, which holds the masks",
         {108, 16, 16, 16, kBiBitFields, 512, 0},
         0,
         14 + 108 + 512,
         122},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.situation);
        const BmpFileLayout layout = bmpLayoutOf(packedHeader(c.header).data());
        EXPECT_EQ(layout.paletteEntries, c.paletteEntries);
        EXPECT_EQ(layout.fileSize, c.fileSize);
        EXPECT_EQ(layout.bitmapBytes, c.fileSize - 14);
        EXPECT_EQ(layout.pixelOffset, c.pixelOffset);
    }
}

TEST(BmpLayout, FileHeaderBytes) {
    const BmpFileLayout layout =
        bmpLayoutOf(packedHeader({40, 640, 480, 24, kBiRgb, 921600, 0}).data());
    uint8_t header[kBmpFileHeaderSize];
    memset(header, 0xCC, sizeof header);
    writeBmpFileHeader(layout, header);
    const uint8_t expected[kBmpFileHeaderSize] = {'B', 'M', 0x36, 0x10, 0x0E, 0x00, 0,
                                                  0,   0,   0,    0x36, 0,    0,    0};
    EXPECT_EQ(std::vector<uint8_t>(header, header + sizeof header),
              std::vector<uint8_t>(expected, expected + sizeof expected));
}

} // namespace
