// Pictures as video decoders hand them out (planar or packed YUV) turned into the players' frame
// DIBs: bottom-up rows of blue, green and red. Where each plane lies in a decoder's buffer is
// worked out from the buffer's size, and nothing is read outside it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace standin {

enum class YuvFormat {
    I420, // Y plane, then U and V at half width and height
    YV12, // Y plane, then V and U
    NV12, // Y plane, then U and V interleaved at half width and height
    YUY2, // Y0 U Y1 V for each pair of pixels
};

enum class YuvMatrix {
    Bt601, // standard definition, and what encoders assume when a file says nothing
    Bt709, // high definition
};

// Where the planes of one picture lie in a buffer, in bytes from its start. NV12 keeps U and V
// in the u plane; YUY2 has the y plane only.
struct YuvPlanes {
    size_t y = 0, u = 0, v = 0;
    uint32_t yStride = 0, chromaStride = 0;
};

// The layout of a width x height picture in a buffer of `bytes`: with the luma stride the
// decoder states, or when it states none (0) the first that fits of rows padded to four bytes
// (as GStreamer lays them out) and rows packed tight. False when the planes would not lie inside
// the buffer or the size is 0 or above 16384 either way.
bool yuvLayout(YuvFormat format, int width, int height, uint32_t lumaStride, size_t bytes,
               YuvPlanes& planes);

// Converts a picture laid out as yuvLayout found into bottom-up 24-bit rows of bgrStride bytes
// (studio range: Y 16..235 is black to white).
void yuvToBgr(YuvFormat format, YuvMatrix matrix, const uint8_t* buffer, const YuvPlanes& planes,
              int width, int height, uint8_t* bgr, uint32_t bgrStride);

} // namespace standin
