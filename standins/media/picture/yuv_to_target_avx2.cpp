// The conversion's row kernel for processors with AVX2: thirty-two pixels a register, with the
// arithmetic of yuv_to_target_lanes.h. Only this file is compiled for AVX2, and its code runs
// only after avx2Offered() said yes.
#include "media/picture/yuv_to_target_rows.h"

#ifdef __AVX2__
#include "media/picture/yuv_to_target_lanes.h"
#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#endif
#endif

namespace standin {
namespace yuv_rows {

#ifdef __AVX2__
namespace {

// Thirty-two pixels' luma bytes and U V pairs, `x` a multiple of 16. Each 128-bit half takes
// every other run of four pixels (the first half pixels 0-3, 8-11, 16-19 and 24-27), so that
// the kernel's unpacking within the halves ends with pixels 0-7 in its first register, 8-15 in
// the second, and so on.
inline void thirtyTwoAt(YuvFormat format, const Row& row, size_t x, __m256i& luma, __m256i& pairs) {
    const auto load16 = [](const uint8_t* at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    };
    const auto load32 = [](const uint8_t* at) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    };
    const auto halves = [](__m128i low, __m128i high) {
        return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
    };
    switch (format) {
    case YuvFormat::NV12:
        luma = load32(row.y + x);
        pairs = load32(row.u + x);
        break;
    case YuvFormat::YUY2: {
        // Y0 U Y1 V, eight pixels in 16 bytes: packed within the halves, the first takes
        // pixels 0-15, the second 16-31.
        const uint8_t* at = row.y + 2 * x;
        const __m256i q0 = halves(load16(at), load16(at + 32));
        const __m256i q1 = halves(load16(at + 16), load16(at + 48));
        const __m256i lowBytes = _mm256_set1_epi16(0x00FF);
        luma = _mm256_packus_epi16(_mm256_and_si256(q0, lowBytes), _mm256_and_si256(q1, lowBytes));
        pairs = _mm256_packus_epi16(_mm256_srli_epi16(q0, 8), _mm256_srli_epi16(q1, 8));
        break;
    }
    case YuvFormat::I420:
    case YuvFormat::YV12: {
        const __m128i u = load16(row.u + x / 2), v = load16(row.v + x / 2);
        luma = load32(row.y + x);
        pairs = halves(_mm_unpacklo_epi8(u, v), _mm_unpackhi_epi8(u, v));
        break;
    }
    }
    const __m256i order = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    luma = _mm256_permutevar8x32_epi32(luma, order);
    pairs = _mm256_permutevar8x32_epi32(pairs, order);
}

template <YuvFormat format, bool topHeld>
int convertRow(const Coefficients& c, const Row& row, int width, uint32_t* out) {
    const Splats<Lanes256> k(c);
    const Row r = row; // a copy the stores cannot alias
    const size_t end = size_t(width);
    size_t x = 0;
    for (; x + 32 <= end; x += 32) {
        __m256i luma, pairs;
        thirtyTwoAt(format, r, x, luma, pairs);
        pixelsOf<Lanes256, topHeld>(k, luma, pairs, out + x);
    }
    if (x + 16 <= end) {
        sixteens<format, topHeld>(Splats<Lanes128>(c), r, x, 1, out);
        x += 16;
    }
    return int(x);
}

} // namespace

int convertRowAvx2(YuvFormat format, const Coefficients& c, const Row& row, int width,
                   uint32_t* out) {
    const bool topHeld = c.shift == 7;
    switch (format) {
    case YuvFormat::I420:
    case YuvFormat::YV12:
        return topHeld ? convertRow<YuvFormat::I420, true>(c, row, width, out)
                       : convertRow<YuvFormat::I420, false>(c, row, width, out);
    case YuvFormat::NV12:
        return topHeld ? convertRow<YuvFormat::NV12, true>(c, row, width, out)
                       : convertRow<YuvFormat::NV12, false>(c, row, width, out);
    case YuvFormat::YUY2:
        return topHeld ? convertRow<YuvFormat::YUY2, true>(c, row, width, out)
                       : convertRow<YuvFormat::YUY2, false>(c, row, width, out);
    }
    return 0;
}

bool avx2Offered() {
#if defined(_MSC_VER) && !defined(__clang__)
    // Leaf 7's AVX2 bit, and the system saving the YMM registers (XCR0 bits 1 and 2).
    int info[4];
    __cpuid(info, 0);
    if (info[0] < 7) {
        return false;
    }
    __cpuid(info, 1);
    const bool osSaves =
        (info[2] & (1 << 27)) != 0 && (info[2] & (1 << 28)) != 0 && (_xgetbv(0) & 6) == 6;
    __cpuidex(info, 7, 0);
    return osSaves && (info[1] & (1 << 5)) != 0;
#else
    // GCC's and Clang's check includes the system's saving of the YMM registers.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
#endif
}

#else

bool avx2Offered() {
    return false;
}

int convertRowAvx2(YuvFormat, const Coefficients&, const Row&, int, uint32_t*) {
    return 0;
}

#endif

} // namespace yuv_rows
} // namespace standin
