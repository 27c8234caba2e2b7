// Uncompressed AVI files (Video for Windows layout: hdrl, movi, idx1) with an optional PCM track
// of the test tone. The caller paints the pictures; writeTestAvi paints the test pattern.
#pragma once

#include "test_pattern.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mediagen {

struct AviSpec {
    int width = 320;
    int height = 240;
    int bitsPerPixel = 24; // 24 (BGR) or 8 (palettised)
    int fps = 25;
    int frames = 250;
    bool audio = true;
    std::string label;        // drawn by the test pattern
    std::vector<Rgb> palette; // 8-bit pictures: 1 to 256 colours (writeTestAvi: its own)
};

// Fills one frame: height rows of stride bytes, the bottom row first, as a DIB stores them;
// 24-bit pixels are B, G, R and 8-bit ones index the palette. The rows arrive zeroed.
using FramePainter = std::function<void(int frame, uint8_t* rows, uint32_t stride)>;

bool writeAvi(const std::string& path, const AviSpec& spec, const FramePainter& paint);

// The moving test pattern of test_pattern.h, labelled with spec.label.
bool writeTestAvi(const std::string& path, const AviSpec& spec);

// Plain 16-bit stereo PCM WAV file of the test tone.
bool writeToneWav(const std::string& path, int milliseconds);

} // namespace mediagen
