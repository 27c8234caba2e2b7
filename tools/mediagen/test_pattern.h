// The moving test picture: colour bars that scroll one bar width every 12.5 frames, a grey ramp
// with a marker that crosses it once over the clip, and a box with a label, the frame number
// and the time. Drawn as palette indices so one drawing serves the 8-bit and 24-bit files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mediagen {

struct Rgb {
    uint8_t r, g, b;
};

// The 256 colours the indices refer to.
const std::vector<Rgb>& testPalette();

// Top row first.
struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;

    IndexedImage(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h), 0) {}
    uint8_t& at(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

struct PatternFrame {
    int index; // frame number in the clip
    int count; // frames in the clip
    int fps;   // frames per second
    std::string label;
};

void drawTestPattern(IndexedImage& image, const PatternFrame& frame);

// "MM:SS.hh" of a frame at the given rate.
std::string frameTimeText(int frameIndex, int fps);

void drawText(IndexedImage& image, int x, int y, int scale, const std::string& text,
              uint8_t colour);

} // namespace mediagen
