// Pictures as the user and the host get them: pixels read back from the screen, and BMP files
// parsed by their headers.
#pragma once

#include "coded_frame.h"
#include "test_media.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace e2e {

// A copy of a rectangle of the screen (screen coordinates), taken through GetDC(NULL).
class ScreenGrab {
  public:
    explicit ScreenGrab(const RECT& area);
    int width() const { return width_; }
    int height() const { return height_; }
    Rgb at(int x, int y) const; // relative to the rectangle's top-left corner

  private:
    int width_ = 0;
    int height_ = 0;
    std::vector<uint32_t> pixels_; // top-down 0x00RRGGBB
};

// What the four quadrant centres of a picture show.
struct QuadrantReading {
    FrameId ids[kQuadrants];
    Rgb colours[kQuadrants];
    // Every centre shows its own quadrant of one and the same frame.
    bool oneFrame() const;
    int clip() const { return ids[0].clip; }
    int frame() const { return ids[0].frame; }
};
std::ostream& operator<<(std::ostream& out, const QuadrantReading& reading);

QuadrantReading readQuadrants(const ScreenGrab& grab);
// The quadrants of a picture on screen. A read made while a new frame is being copied to the
// window may catch two frames at once; a few reads give one whole frame.
QuadrantReading readShownFrame(const RECT& screenArea);

// A BMP file: the file header, the info header and the pixels as the file stores them.
struct BmpFile {
    bool loaded = false;
    uint16_t type = 0;
    uint32_t fileSize = 0;
    uint32_t pixelOffset = 0;
    uint32_t actualSize = 0; // bytes in the file
    int32_t width = 0;
    int32_t height = 0; // positive: bottom-up
    uint16_t bitCount = 0;
    std::vector<uint8_t> bytes;

    // Pixel of a 24-bit file counted from the top-left corner.
    Rgb pixel(int x, int y) const;
};

BmpFile readBmp(const std::string& path);

// The coded frame (tools/mediagen/coded_frame.h) a picture shows, read at whatever size it has:
// a grab of the screen, a 24-bit BMP file.
mediagen::CodedReading readCodedFrame(const ScreenGrab& grab);
mediagen::CodedReading readCodedFrame(const BmpFile& bmp);

} // namespace e2e
