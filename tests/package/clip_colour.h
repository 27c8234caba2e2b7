// The one colour of every pixel of the clip the package's hosts play (write_clip.cpp).
#pragma once

#include <cstdint>

namespace clip {

constexpr uint8_t kRed = 60;
constexpr uint8_t kGreen = 200;
constexpr uint8_t kBlue = 40;

// Near the clip's colour, as the screen shows it after scaling.
inline bool isClipColour(int red, int green, int blue) {
    auto near = [](int value, int wanted) { return value >= wanted - 8 && value <= wanted + 8; };
    return near(red, kRed) && near(green, kGreen) && near(blue, kBlue);
}

} // namespace clip
