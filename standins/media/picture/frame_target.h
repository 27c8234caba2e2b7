// Where a video frame is drawn to: 32-bit blue-green-red-x pixels, top-down, at the size the
// window shows them, with the picture levels applied. Every source draws its frames into one.
#pragma once

#include "media/picture/picture_levels.h"

#include <cstdint>

namespace standin {

struct FrameTarget {
    uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0; // in pixels
    PictureLevels levels;
};

} // namespace standin
