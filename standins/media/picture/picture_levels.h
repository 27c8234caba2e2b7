// Brightness, contrast and saturation applied to the pictures the engine shows. Each level runs
// from -128 to 127 with 0 leaving the picture as it is.
#pragma once

#include <cstdint>

namespace standin {

struct PictureLevels {
    int brightness = 0; // added to every component
    int contrast = 0;   // scales the distance from mid grey by (128 + level) / 128
    int saturation = 0; // scales the distance from the pixel's grey by (128 + level) / 128

    bool neutral() const { return brightness == 0 && contrast == 0 && saturation == 0; }
};

int clampLevel(int level);

// One colour through the three levels; components in any order as long as r, g, b are named.
void applyLevels(uint8_t& r, uint8_t& g, uint8_t& b, const PictureLevels& levels);

// Rows of blue-green-red pixels (3 or 4 bytes each), stride bytes apart.
void applyLevelsToPixels(uint8_t* pixels, int width, int rows, int stride, int bytesPerPixel,
                         const PictureLevels& levels);

// A palette of RGBQUADs (blue, green, red, reserved).
void applyLevelsToPalette(uint8_t* quads, int count, const PictureLevels& levels);

struct DibParts;

// A packed DIB whose parts passed checkPackedDib: the palette of palettised pictures, every
// pixel of plain 24- and 32-bit ones; other layouts stay as they are.
void applyLevelsToFrame(uint8_t* dib, const DibParts& parts, const PictureLevels& levels);

} // namespace standin
