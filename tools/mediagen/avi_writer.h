// Uncompressed test-pattern AVI files (Video for Windows layout: hdrl, movi, idx1) with an
// optional PCM track of the test tone.
#pragma once

#include <string>

namespace mediagen {

struct AviSpec {
    int width = 320;
    int height = 240;
    int bitsPerPixel = 24; // 24 (BGR) or 8 (palettised)
    int fps = 25;
    int frames = 250;
    bool audio = true;
    std::string label;
};

bool writeTestAvi(const std::string& path, const AviSpec& spec);

// Plain 16-bit stereo PCM WAV file of the test tone.
bool writeToneWav(const std::string& path, int milliseconds);

} // namespace mediagen
