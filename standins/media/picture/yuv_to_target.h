// A decoder's YUV picture straight onto the screen in one pass: the conversion to 32-bit
// blue-green-red-x, the picture levels and the nearest-neighbour scaling to the target's size
// together, eight pixels at a time with SSE2 where the compiler offers it. The levels act on
// the YUV picture (brightness and contrast on its luma part, saturation on its colour part):
// with the conversion in fixed point they cost nothing more per pixel.
#pragma once

#include "media/picture/frame_target.h"
#include "media/picture/yuv_picture.h"

#include <cstddef>
#include <cstdint>

namespace standin {

// The picture laid out as yuvLayout found, width x height, into the target (any size; a
// negative stride makes its rows bottom-up).
void yuvToTarget(YuvFormat format, YuvMatrix matrix, const uint8_t* buffer, const YuvPlanes& planes,
                 int width, int height, const FrameTarget& target);

// The same one pixel at a time, with the same arithmetic: the reference the fast path is
// tested against, bit for bit.
void yuvToTargetPlain(YuvFormat format, YuvMatrix matrix, const uint8_t* buffer,
                      const YuvPlanes& planes, int width, int height, const FrameTarget& target);

} // namespace standin
