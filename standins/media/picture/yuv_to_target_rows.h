// What the one-pass conversion's row kernels share (yuv_to_target.cpp and its AVX2 part, which
// is compiled on its own for processors that have it): the fixed-point coefficients of a frame
// and where one row's samples lie.
#pragma once

#include "media/picture/yuv_picture.h"

#include <cstdint>

namespace standin {
namespace yuv_rows {

// Studio-range YUV to RGB with the levels folded in, in 16-bit fixed point with `shift` bits
// of fraction, as SIMD computes it lane by lane (products that fit, sums that saturate):
//   y16 = (Y - 16) * y,  Y held to 16..235 and U, V to 16..240 (the legal range: values outside
//   it only ever come out black, white or fully coloured anyway)
//   R = (y16 + sat(rv * (V - 128) + offset)) >> shift
//   G = (y16 + sat(sat(gu * (U - 128) + gv * (V - 128)) + offset)) >> shift
//   B = (y16 + sat(bu * (U - 128) + offset)) >> shift
// each sum saturating at 16 bits, each result held to 0..255. The shift is the largest (at
// most 7) that keeps every product in 16 bits: strong levels cost precision, not speed. Over
// the levels' whole range it is never below 5 (the SIMD kernels need at least 2).
struct Coefficients {
    int16_t y, rv, gu, gv, bu, offset;
    int shift;
};

// Where the samples of one source row lie.
struct Row {
    const uint8_t* y;
    const uint8_t* u; // NV12: the interleaved pairs; YUY2: unused
    const uint8_t* v;
};

// Whether this build has the AVX2 kernel and the processor and the system run it.
bool avx2Offered();

// The first pixels of a row, 32 at a time and then 16, with AVX2; returns how many it did
// (width rounded down to a multiple of 16).
int convertRowAvx2(YuvFormat format, const Coefficients& k, const Row& row, int width,
                   uint32_t* out);

} // namespace yuv_rows
} // namespace standin
