// A decoder's YUV picture straight onto the screen in one pass: the conversion to 32-bit
// blue-green-red-x, the picture levels and the nearest-neighbour scaling to the target's size
// together, sixteen pixels at a time with SSE2 where the compiler offers it (thirty-two with AVX2
// where the processor has it too). The levels act on
// the YUV picture (brightness and contrast on its luma part, saturation on its colour part):
// with the conversion in fixed point they cost nothing more per pixel.
#pragma once

#include "media/picture/frame_target.h"
#include "media/picture/yuv_picture.h"

#include <cstddef>
#include <cstdint>

namespace standin {

// The picture laid out as yuvLayout found, width x height, into the target (any size; a
// negative stride makes its rows bottom-up), with the fastest kernel on offer.
void yuvToTarget(YuvFormat format, YuvMatrix matrix, const uint8_t* buffer, const YuvPlanes& planes,
                 int width, int height, const FrameTarget& target);

// The same one pixel at a time, with the same arithmetic: the reference the fast path is
// tested against, bit for bit.
void yuvToTargetPlain(YuvFormat format, YuvMatrix matrix, const uint8_t* buffer,
                      const YuvPlanes& planes, int width, int height, const FrameTarget& target);

// The kernels one by one, for the tests and the benchmark. Every kernel gives the same pixels.
enum class YuvKernel {
    Plain, // the reference above
    Sse2,  // where the build targets SSE2 (the 32-bit Windows build does)
    Avx2,  // where, besides, the processor and the system run AVX2
};

bool yuvKernelOffered(YuvKernel kernel);

// As yuvToTarget with the kernel given; one not offered converts with the plain one.
void yuvToTargetWith(YuvKernel kernel, YuvFormat format, YuvMatrix matrix, const uint8_t* buffer,
                     const YuvPlanes& planes, int width, int height, const FrameTarget& target);

} // namespace standin
