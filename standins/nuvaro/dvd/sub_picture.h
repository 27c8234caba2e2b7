// DVD sub-pictures (subtitles): units gathered from the packets of one stream, decoded from their
// run-length coded fields into pixels of four colours, each with its contrast, from the program
// chain's palette; and when each shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace nuvaro::dvd {

constexpr int64_t kPtsPerSecond = 90000;

struct SubpictureUnit {
    int64_t startPts = 0; // 90 kHz, as the packets' time stamps
    int64_t endPts = -1;  // -1: until the next unit starts
    bool forced = false;
    // The display area on the picture (720 x 576 or 720 x 480 pixels) and its pixels,
    // 0xAARRGGBB from the top row down; alpha 0 is clear.
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

// Decodes one unit (the bytes of all its packets) stamped pts; false when it is malformed or
// shows nothing.
bool decodeSubpicture(const uint8_t* data, size_t size, int64_t pts, const uint32_t palette[16],
                      SubpictureUnit& unit);

// 0x00YYCrCb as a palette stores it, as 0x00RRGGBB.
uint32_t paletteRgb(uint32_t yCrCb);

// Gathers a stream's units from its packets, in the order they come.
class SubpictureAssembler {
  public:
    // One packet's data after its substream byte, with its time stamp if it has one. True when
    // this completed a unit: unit() and unitPts() hold it until the next add.
    bool add(const uint8_t* data, size_t size, bool hasPts, int64_t pts);
    void reset();

    const std::vector<uint8_t>& unit() const { return unit_; }
    int64_t unitPts() const { return pts_; }

  private:
    std::vector<uint8_t> unit_;
    size_t expected_ = 0; // 0: between units
    int64_t pts_ = 0;
};

// Draws a unit's pixels over a picture of any size, scaled from the sub-picture's frame
// (frameWidth x frameHeight): pixels of pixelBytes bytes (3 or 4: blue, green, red, and in 4 a
// byte left as it is), top row at topRow, each next row rowStep bytes on (negative for a
// bottom-up bitmap).
void blendSubpicture(const SubpictureUnit& unit, int frameWidth, int frameHeight, uint8_t* topRow,
                     int width, int height, ptrdiff_t rowStep, int pixelBytes);

} // namespace nuvaro::dvd
