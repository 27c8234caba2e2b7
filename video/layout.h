// Fitting the picture into its container with the aspect ratio kept.
#pragma once

#include <stdint.h>

struct VideoPlacement {
    int32_t x, y, width, height;
};

// Height reserved below the picture for the host's control bar, and the downward shift of a
// width-limited picture when that bar is reserved.
constexpr int32_t kBarReserveHeight = 54;
constexpr int32_t kReserveShift = 10;

// The aspect ratio used for a picture: its own, rounded to single precision, when wider than
// 3:2 (tested on the double-precision quotient), else 4:3 as a float (0x3FAAAAAB).
float layoutAspectRatio(int32_t videoWidth, int32_t videoHeight);

// Where the video window goes in a container whose client area is containerWidth x
// containerHeight, with the bar reserved when reserve is set.
VideoPlacement fitVideo(int32_t videoWidth, int32_t videoHeight, int32_t containerWidth,
                        int32_t containerHeight, bool reserve);
