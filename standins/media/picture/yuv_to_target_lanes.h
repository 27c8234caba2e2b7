// The conversion's arithmetic on a SIMD register of 16-bit lanes, written once for both widths:
// a 128-bit register converts sixteen pixels, a 256-bit one two groups of sixteen (one in each
// half). Included by yuv_to_target.cpp (SSE2) and by yuv_to_target_avx2.cpp (compiled for
// AVX2); everything here has internal linkage, so neither file's code can stand in for the
// other's at link time.
#pragma once

#include "media/picture/yuv_to_target_rows.h"

#include <cstddef>
#include <emmintrin.h>
#ifdef __AVX2__
#include <immintrin.h>
#endif

namespace standin {
namespace yuv_rows {
namespace {

// The operations the kernel uses, 16-bit lanes unless named otherwise.
struct Lanes128 {
    using Vec = __m128i;
    static Vec zero() { return _mm_setzero_si128(); }
    static Vec splat16(int16_t v) { return _mm_set1_epi16(v); }
    static Vec splat8(uint8_t v) { return _mm_set1_epi8(char(v)); }
    static Vec add(Vec a, Vec b) { return _mm_adds_epi16(a, b); } // saturating
    static Vec sub(Vec a, Vec b) { return _mm_sub_epi16(a, b); }
    static Vec mulLow(Vec a, Vec b) { return _mm_mullo_epi16(a, b); }
    static Vec mulHigh(Vec a, Vec b) { return _mm_mulhi_epi16(a, b); }
    static Vec max(Vec a, Vec b) { return _mm_max_epi16(a, b); }
    static Vec min(Vec a, Vec b) { return _mm_min_epi16(a, b); }
    static Vec both(Vec a, Vec b) { return _mm_and_si128(a, b); }
    static Vec highBytes(Vec a) { return _mm_srli_epi16(a, 8); }
    static Vec subBytes(Vec a, Vec b) { return _mm_subs_epu8(a, b); } // saturating at 0
    static Vec minBytes(Vec a, Vec b) { return _mm_min_epu8(a, b); }
    static Vec maxBytes(Vec a, Vec b) { return _mm_max_epu8(a, b); }
    static Vec packBytes(Vec a, Vec b) { return _mm_packus_epi16(a, b); }
    static Vec lowBytesOf(Vec a, Vec b) { return _mm_unpacklo_epi8(a, b); }
    static Vec highBytesOf(Vec a, Vec b) { return _mm_unpackhi_epi8(a, b); }
    static Vec lowLanesOf(Vec a, Vec b) { return _mm_unpacklo_epi16(a, b); }
    static Vec highLanesOf(Vec a, Vec b) { return _mm_unpackhi_epi16(a, b); }
    static void store(uint32_t* to, Vec v) { _mm_storeu_si128(reinterpret_cast<Vec*>(to), v); }
};

#ifdef __AVX2__
// The same on 256 bits; packing and unpacking act within each 128-bit half.
struct Lanes256 {
    using Vec = __m256i;
    static Vec zero() { return _mm256_setzero_si256(); }
    static Vec splat16(int16_t v) { return _mm256_set1_epi16(v); }
    static Vec splat8(uint8_t v) { return _mm256_set1_epi8(char(v)); }
    static Vec add(Vec a, Vec b) { return _mm256_adds_epi16(a, b); }
    static Vec sub(Vec a, Vec b) { return _mm256_sub_epi16(a, b); }
    static Vec mulLow(Vec a, Vec b) { return _mm256_mullo_epi16(a, b); }
    static Vec mulHigh(Vec a, Vec b) { return _mm256_mulhi_epi16(a, b); }
    static Vec max(Vec a, Vec b) { return _mm256_max_epi16(a, b); }
    static Vec min(Vec a, Vec b) { return _mm256_min_epi16(a, b); }
    static Vec both(Vec a, Vec b) { return _mm256_and_si256(a, b); }
    static Vec highBytes(Vec a) { return _mm256_srli_epi16(a, 8); }
    static Vec subBytes(Vec a, Vec b) { return _mm256_subs_epu8(a, b); }
    static Vec minBytes(Vec a, Vec b) { return _mm256_min_epu8(a, b); }
    static Vec maxBytes(Vec a, Vec b) { return _mm256_max_epu8(a, b); }
    static Vec packBytes(Vec a, Vec b) { return _mm256_packus_epi16(a, b); }
    static Vec lowBytesOf(Vec a, Vec b) { return _mm256_unpacklo_epi8(a, b); }
    static Vec highBytesOf(Vec a, Vec b) { return _mm256_unpackhi_epi8(a, b); }
    static Vec lowLanesOf(Vec a, Vec b) { return _mm256_unpacklo_epi16(a, b); }
    static Vec highLanesOf(Vec a, Vec b) { return _mm256_unpackhi_epi16(a, b); }
    static void store(uint32_t* to, Vec v) { _mm256_storeu_si256(reinterpret_cast<Vec*>(to), v); }
};
#endif

// The coefficients in every lane, made once a row. The final shift is a multiplication (the
// high half of the product), which keeps it off the pipes that packing and unpacking need.
template <class L> struct Splats {
    using Vec = typename L::Vec;
    Vec y, rv, gu, gv, bu, offset, unshift;
    explicit Splats(const Coefficients& k)
        : y(L::splat16(k.y)), rv(L::splat16(k.rv)), gu(L::splat16(k.gu)), gv(L::splat16(k.gv)),
          bu(L::splat16(k.bu)), offset(L::splat16(k.offset)),
          unshift(L::splat16(int16_t(1 << (16 - k.shift)))) {}
};

// Sixteen pixels (in each 128-bit half) from their sixteen luma bytes and the interleaved U V
// bytes of their eight pairs, stored as 32-bit blue-green-red-0 pixels from `out` on (a
// register's worth at a time, in order; plain stores: the kernel is bound by its arithmetic,
// and stores past the caches measured no quicker at 1080p, and slower into a target that fits
// the caches).
// The lumas of the even and of the odd pixels go to separate lanes, so that lane i of each
// meets the chroma of pair i and no chroma value needs doubling. `topHeld`: the shift is 7,
// where no saturated sum can exceed 255, so red needs holding at 0 only.
template <class L, bool topHeld>
inline void pixelsOf(const Splats<L>& k, typename L::Vec lumaBytes, typename L::Vec pairs,
                     uint32_t* out) {
    using Vec = typename L::Vec;
    const Vec lowBytes = L::splat16(0x00FF);
    const Vec half = L::splat16(128);
    // Held to 16..235 less 16: the subtraction saturates at 0, which holds the low end.
    const Vec luma = L::minBytes(L::subBytes(lumaBytes, L::splat8(16)), L::splat8(219));
    const Vec held = L::minBytes(L::maxBytes(pairs, L::splat8(16)), L::splat8(240));
    const Vec u = L::sub(L::both(held, lowBytes), half);
    const Vec v = L::sub(L::highBytes(held), half);
    const Vec cr = L::add(L::mulLow(v, k.rv), k.offset);
    const Vec cg = L::add(L::add(L::mulLow(u, k.gu), L::mulLow(v, k.gv)), k.offset);
    const Vec cb = L::add(L::mulLow(u, k.bu), k.offset);
    const Vec even = L::mulLow(L::both(luma, lowBytes), k.y);
    const Vec odd = L::mulLow(L::highBytes(luma), k.y);
    const auto sum = [&](Vec y, Vec chroma) { return L::mulHigh(L::add(y, chroma), k.unshift); };
    // Blue and green of the sixteen pixels in their order, held to 0..255 by the packing.
    const Vec bgEven = L::packBytes(sum(even, cb), sum(even, cg));
    const Vec bgOdd = L::packBytes(sum(odd, cb), sum(odd, cg));
    const Vec b = L::lowBytesOf(bgEven, bgOdd);
    const Vec g = L::highBytesOf(bgEven, bgOdd);
    // Red held in its 16-bit lanes, which leaves the fourth byte of each pixel 0.
    Vec rEven = L::max(sum(even, cr), L::zero());
    Vec rOdd = L::max(sum(odd, cr), L::zero());
    if (!topHeld) {
        rEven = L::min(rEven, L::splat16(255));
        rOdd = L::min(rOdd, L::splat16(255));
    }
    const Vec rLo = L::lowLanesOf(rEven, rOdd), rHi = L::highLanesOf(rEven, rOdd);
    const Vec bgLo = L::lowBytesOf(b, g), bgHi = L::highBytesOf(b, g);
    constexpr int step = int(sizeof(Vec) / 4);
    L::store(out, L::lowLanesOf(bgLo, rLo));
    L::store(out + step, L::highLanesOf(bgLo, rLo));
    L::store(out + 2 * step, L::lowLanesOf(bgHi, rHi));
    L::store(out + 3 * step, L::highLanesOf(bgHi, rHi));
}

// Sixteen pixels' luma bytes and U V pairs from a row, `x` a multiple of 16.
inline void sixteenAt(YuvFormat format, const Row& row, size_t x, __m128i& luma, __m128i& pairs) {
    const auto load16 = [](const uint8_t* at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    };
    const auto load8 = [](const uint8_t* at) {
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at));
    };
    switch (format) {
    case YuvFormat::NV12:
        luma = load16(row.y + x);
        pairs = load16(row.u + x);
        return;
    case YuvFormat::YUY2: {
        // Y0 U Y1 V: the lumas are the even bytes, the pairs the odd ones.
        const __m128i p0 = load16(row.y + 2 * x), p1 = load16(row.y + 2 * x + 16);
        const __m128i lowBytes = _mm_set1_epi16(0x00FF);
        luma = _mm_packus_epi16(_mm_and_si128(p0, lowBytes), _mm_and_si128(p1, lowBytes));
        pairs = _mm_packus_epi16(_mm_srli_epi16(p0, 8), _mm_srli_epi16(p1, 8));
        return;
    }
    case YuvFormat::I420:
    case YuvFormat::YV12:
        luma = load16(row.y + x);
        pairs = _mm_unpacklo_epi8(load8(row.u + x / 2), load8(row.v + x / 2));
        return;
    }
}

// Where there are sixteen vector registers (x86-64), two groups of sixteen a turn of the loop:
// the processor overlaps their independent arithmetic better when it sees both at once. With
// eight (32-bit x86) one, as two measured slower there.
constexpr bool kTwoGroupsATurn = sizeof(void*) == 8;

// Pixels [from, from + 16 * groups) of a row, sixteen at a time.
template <YuvFormat format, bool topHeld>
void sixteens(const Splats<Lanes128>& k, const Row& row, size_t from, size_t groups,
              uint32_t* out) {
    const Row r = row; // a copy the stores cannot alias
    size_t x = from;
    const size_t end = from + 16 * groups;
    if (kTwoGroupsATurn) {
        for (; x + 32 <= end; x += 32) {
            __m128i luma, pairs, nextLuma, nextPairs;
            sixteenAt(format, r, x, luma, pairs);
            sixteenAt(format, r, x + 16, nextLuma, nextPairs);
            pixelsOf<Lanes128, topHeld>(k, luma, pairs, out + x);
            pixelsOf<Lanes128, topHeld>(k, nextLuma, nextPairs, out + x + 16);
        }
    }
    for (; x < end; x += 16) {
        __m128i luma, pairs;
        sixteenAt(format, r, x, luma, pairs);
        pixelsOf<Lanes128, topHeld>(k, luma, pairs, out + x);
    }
}

// sixteens for a format and a shift known only at run time.
inline void sixteens(YuvFormat format, const Coefficients& c, const Row& row, size_t from,
                     size_t groups, uint32_t* out) {
    const Splats<Lanes128> k(c);
    const bool topHeld = c.shift == 7;
    switch (format) {
    case YuvFormat::I420:
    case YuvFormat::YV12:
        topHeld ? sixteens<YuvFormat::I420, true>(k, row, from, groups, out)
                : sixteens<YuvFormat::I420, false>(k, row, from, groups, out);
        break;
    case YuvFormat::NV12:
        topHeld ? sixteens<YuvFormat::NV12, true>(k, row, from, groups, out)
                : sixteens<YuvFormat::NV12, false>(k, row, from, groups, out);
        break;
    case YuvFormat::YUY2:
        topHeld ? sixteens<YuvFormat::YUY2, true>(k, row, from, groups, out)
                : sixteens<YuvFormat::YUY2, false>(k, row, from, groups, out);
        break;
    }
}

} // namespace
} // namespace yuv_rows
} // namespace standin
