// Nearest-neighbour scaling of a DIB's pixels into 32-bit blue-green-red-x pixels. Wine's
// StretchDIBits takes 15-20 ms for a 1920 x 1080 picture; this takes a few.
#pragma once

#include "media/picture/frame_target.h"

#include <cstdint>

namespace standin {

struct SourcePicture {
    const uint8_t* pixels;
    int width;
    int height;             // as in the header: positive for bottom-up rows
    int bitCount;           // 8 (palette), 24 or 32
    const uint8_t* palette; // RGBQUADs for 8-bit pictures
    int paletteEntries;
};

// True when scalePicture handles the layout (uncompressed 8, 24 or 32 bits).
bool canScale(int bitCount, uint32_t compression);

// Fills a top-down destination of width x height pixels, stride in pixels.
void scalePicture(const SourcePicture& source, uint32_t* destination, int width, int height,
                  int stride);

struct DibParts;

// A packed DIB whose parts passed checkPackedDib, scaled into the target with the target's
// levels. False for layouts scalePicture does not take.
bool drawPackedDib(const uint8_t* dib, const DibParts& parts, const FrameTarget& target);

} // namespace standin
