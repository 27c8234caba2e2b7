// A decoded frame through the stand-in engine's picture path: the header check against the
// bytes the reader holds, then what the player does with a frame that passed it (copy, picture
// levels on the palette or the pixels) and what the painter does (scale it into the window's
// pixels). Nothing may be read or written beyond what was checked. Input: three picture levels
// and the window's width and height (one byte each), then the frame as the reader holds it.
#include "fuzz_check.h"

#include "media/picture/dib_layout.h"
#include "media/little_endian.h"
#include "media/picture/picture_levels.h"
#include "media/picture/scale_picture.h"

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <memory>
#include <string>

namespace {

using namespace standin;

constexpr size_t kSettingsBytes = 5;

void writeLe32(uint8_t* p, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        p[i] = uint8_t(value >> (8 * i));
    }
}

// What the checked parts promise about the header they came from.
void checkParts(const uint8_t* dib, size_t available, const DibParts& parts) {
    FUZZ_CHECK(parts.total() <= available, "the parts fit the bytes held");
    FUZZ_CHECK(parts.header == readLe32(dib) && parts.header >= kMinDibHeader &&
                   parts.header <= kMaxDibHeader,
               "the header is 40 to 124 bytes");
    FUZZ_CHECK(parts.width >= 1 && parts.width <= kMaxDibSide && parts.rows >= 1 &&
                   parts.rows <= kMaxDibSide,
               "sides from 1 to " + std::to_string(kMaxDibSide));
    // What a reader of the DIB (GDI, a BMP viewer) skips before the pixels: behind a 40-byte
    // header a bit-field picture's three masks, then the colours it uses.
    const uint32_t colours = readLe32(dib + 32);
    const uint32_t masks = parts.compression == kBiBitfields && parts.header == 40 ? 12 : 0;
    const uint32_t table = masks + (colours != 0          ? 4 * colours
                                    : parts.bitCount <= 8 ? 4u << parts.bitCount
                                                          : 0);
    FUZZ_CHECK(colours <= kMaxDibColours && parts.colourTable == table,
               "colour table of " + std::to_string(parts.colourTable) + " bytes, expected " +
                   std::to_string(table) + " (" + std::to_string(colours) + " colours)");
    if (parts.compression == kBiRgb || parts.compression == kBiBitfields) {
        FUZZ_CHECK(uint64_t(parts.image) ==
                       uint64_t(dibStride(parts.width, parts.bitCount)) * uint64_t(parts.rows),
                   "plain pixels are whole rows");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kSettingsBytes) {
        return 0;
    }
    PictureLevels levels;
    levels.brightness = clampLevel(int8_t(data[0]));
    levels.contrast = clampLevel(int8_t(data[1]));
    levels.saturation = clampLevel(int8_t(data[2]));
    const int windowWidth = 1 + data[3] % 64;
    const int windowHeight = 1 + data[4] % 64;

    // The reader's bytes in a buffer of exactly their size.
    const size_t available = size - kSettingsBytes;
    std::unique_ptr<uint8_t[]> held(new uint8_t[available == 0 ? 1 : available]);
    memcpy(held.get(), data + kSettingsBytes, available);

    dibClaimedBytes(held.get(), available);
    DibParts parts;
    if (!checkPackedDib(held.get(), available, parts)) {
        return 0;
    }
    checkParts(held.get(), available, parts);

    // The player's copy of the frame, exactly as long as the parts.
    std::unique_ptr<uint8_t[]> frame(new uint8_t[parts.total()]);
    memcpy(frame.get(), held.get(), parts.total());
    writeLe32(frame.get() + 20, parts.image);
    applyLevelsToFrame(frame.get(), parts, levels);

    // The painter reads the copy's own header fields, as it does with the frame it is given.
    if (canScale(parts.bitCount, parts.compression)) {
        const uint8_t* header = frame.get();
        const uint32_t tableBytes = dibColourTableBytes(
            readLe32(header), readLe16(header + 14), readLe32(header + 32), readLe32(header + 16));
        const SourcePicture source{header + readLe32(header) + tableBytes,
                                   int32_t(readLe32(header + 4)),
                                   int32_t(readLe32(header + 8)),
                                   readLe16(header + 14),
                                   header + readLe32(header),
                                   int(tableBytes / 4)};
        std::unique_ptr<uint32_t[]> window(new uint32_t[size_t(windowWidth) * windowHeight]);
        scalePicture(source, window.get(), windowWidth, windowHeight, windowWidth);
    }
    return 0;
}
