#include "media/picture/yuv_to_target.h"

#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define QARNVOD_SSE2 1
#endif

namespace standin {
namespace {

// Studio-range YUV to RGB with the levels folded in, in 16-bit fixed point with `shift` bits
// of fraction, as SSE2 computes eight lanes at a time (products that fit, sums that saturate):
//   y16 = (Y - 16) * y,  Y held to 16..235 and U, V to 16..240 (the legal range: values outside
//   it only ever come out black, white or fully coloured anyway)
//   R = (y16 + sat(rv * (V - 128) + offset)) >> shift
//   G = (y16 + sat(sat(gu * (U - 128) + gv * (V - 128)) + offset)) >> shift
//   B = (y16 + sat(bu * (U - 128) + offset)) >> shift
// each sum saturating at 16 bits, each result held to 0..255. The shift is the largest (at
// most 7) that keeps every product in 16 bits: strong levels cost precision, not speed.
struct Coefficients {
    int16_t y, rv, gu, gv, bu, offset;
    int shift;

    Coefficients(YuvMatrix matrix, const PictureLevels& levels) {
        const bool hd = matrix == YuvMatrix::Bt709;
        const double contrast = (128 + clampLevel(levels.contrast)) / 128.0;
        const double colour = contrast * (128 + clampLevel(levels.saturation)) / 128.0;
        const double cy = 1.164 * contrast;
        const double c[4] = {(hd ? 1.793 : 1.596) * colour, -(hd ? 0.213 : 0.392) * colour,
                             -(hd ? 0.533 : 0.813) * colour, (hd ? 2.112 : 2.017) * colour};
        // Contrast keeps mid grey where it is; brightness moves every component.
        const double grey = 128.0 * (1.0 - contrast) + clampLevel(levels.brightness);
        for (shift = 7; shift > 0; --shift) {
            const double unit = double(1 << shift);
            bool fits = (cy * unit + 0.5) * 219 <= 32767 && std::fabs(grey * unit) < 32000;
            for (double k : c) {
                fits = fits && (std::fabs(k) * unit + 0.5) * 112 <= 32767;
            }
            if (fits) {
                break;
            }
        }
        const double unit = double(1 << shift);
        const auto fixed = [&](double v) { return int16_t(std::lround(v * unit)); };
        y = fixed(cy);
        rv = fixed(c[0]);
        gu = fixed(c[1]);
        gv = fixed(c[2]);
        bu = fixed(c[3]);
        offset = int16_t(std::lround(grey * unit) + (shift > 0 ? 1 << (shift - 1) : 0));
    }
};

inline int16_t sat16(int32_t v) {
    return int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

inline uint8_t clampToByte(int32_t v) {
    return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

inline int held(int v, int low, int high) {
    return v < low ? low : v > high ? high : v;
}

inline uint32_t pixel(const Coefficients& k, int y, int u, int v) {
    const int32_t y16 = int32_t(k.y) * (held(y, 16, 235) - 16);
    const int32_t cu = held(u, 16, 240) - 128;
    const int32_t cv = held(v, 16, 240) - 128;
    const int16_t cr = sat16(int32_t(k.rv) * cv + k.offset);
    const int16_t cg = sat16(sat16(int32_t(k.gu) * cu + int32_t(k.gv) * cv) + k.offset);
    const int16_t cb = sat16(int32_t(k.bu) * cu + k.offset);
    const int32_t r = sat16(y16 + cr) >> k.shift;
    const int32_t g = sat16(y16 + cg) >> k.shift;
    const int32_t b = sat16(y16 + cb) >> k.shift;
    return uint32_t(clampToByte(b)) | uint32_t(clampToByte(g)) << 8 |
           uint32_t(clampToByte(r)) << 16;
}

// Where the samples of one source row lie.
struct Row {
    const uint8_t* y;
    const uint8_t* u; // NV12: the interleaved pairs; YUY2: unused
    const uint8_t* v;
};

Row rowOf(const uint8_t* buffer, const YuvPlanes& planes, int row) {
    const size_t chroma = size_t(row / 2) * planes.chromaStride;
    Row r;
    r.y = buffer + planes.y + size_t(row) * planes.yStride;
    r.u = buffer + planes.u + chroma;
    r.v = buffer + planes.v + chroma;
    return r;
}

// Pixels [from, width) of a row, one at a time.
void convertRowPlain(YuvFormat format, const Coefficients& k, const Row& row, int from, int width,
                     uint32_t* out) {
    for (int x = from; x < width; ++x) {
        const int pair = x / 2;
        int y = 0, u = 0, v = 0;
        switch (format) {
        case YuvFormat::I420:
        case YuvFormat::YV12:
            y = row.y[x];
            u = row.u[pair];
            v = row.v[pair];
            break;
        case YuvFormat::NV12:
            y = row.y[x];
            u = row.u[2 * pair];
            v = row.u[2 * pair + 1];
            break;
        case YuvFormat::YUY2:
            y = row.y[2 * x];
            u = row.y[4 * pair + 1];
            v = row.y[4 * pair + 3];
            break;
        }
        out[x] = pixel(k, y, u, v);
    }
}

#ifdef QARNVOD_SSE2
// Sixteen pixels from their lumas (two times eight 16-bit lanes, held to the legal range) and
// their eight chroma pairs (16-bit lanes, held, less 128).
template <bool aligned>
inline void putSixteen(const Coefficients& k, __m128i yLo, __m128i yHi, __m128i u, __m128i v,
                       uint32_t* out) {
    const __m128i offset = _mm_set1_epi16(k.offset);
    const __m128i sixteen = _mm_set1_epi16(16);
    const __m128i scale = _mm_set1_epi16(k.y);
    const __m128i cr = _mm_adds_epi16(_mm_mullo_epi16(v, _mm_set1_epi16(k.rv)), offset);
    const __m128i cg = _mm_adds_epi16(_mm_adds_epi16(_mm_mullo_epi16(u, _mm_set1_epi16(k.gu)),
                                                     _mm_mullo_epi16(v, _mm_set1_epi16(k.gv))),
                                      offset);
    const __m128i cb = _mm_adds_epi16(_mm_mullo_epi16(u, _mm_set1_epi16(k.bu)), offset);
    const __m128i lumaLo = _mm_mullo_epi16(_mm_sub_epi16(yLo, sixteen), scale);
    const __m128i lumaHi = _mm_mullo_epi16(_mm_sub_epi16(yHi, sixteen), scale);
    const auto channel = [&](__m128i chroma) {
        // Each chroma value serves two neighbouring pixels.
        const __m128i lo =
            _mm_srai_epi16(_mm_adds_epi16(lumaLo, _mm_unpacklo_epi16(chroma, chroma)), k.shift);
        const __m128i hi =
            _mm_srai_epi16(_mm_adds_epi16(lumaHi, _mm_unpackhi_epi16(chroma, chroma)), k.shift);
        return _mm_packus_epi16(lo, hi);
    };
    const __m128i r = channel(cr), g = channel(cg), b = channel(cb);
    const __m128i zero = _mm_setzero_si128();
    const __m128i bgLo = _mm_unpacklo_epi8(b, g), bgHi = _mm_unpackhi_epi8(b, g);
    const __m128i rxLo = _mm_unpacklo_epi8(r, zero), rxHi = _mm_unpackhi_epi8(r, zero);
    __m128i* to = reinterpret_cast<__m128i*>(out);
    if (aligned) {
        // Past the caches: the picture is read again only by the drawing, a frame later.
        _mm_stream_si128(to, _mm_unpacklo_epi16(bgLo, rxLo));
        _mm_stream_si128(to + 1, _mm_unpackhi_epi16(bgLo, rxLo));
        _mm_stream_si128(to + 2, _mm_unpacklo_epi16(bgHi, rxHi));
        _mm_stream_si128(to + 3, _mm_unpackhi_epi16(bgHi, rxHi));
    } else {
        _mm_storeu_si128(to, _mm_unpacklo_epi16(bgLo, rxLo));
        _mm_storeu_si128(to + 1, _mm_unpackhi_epi16(bgLo, rxLo));
        _mm_storeu_si128(to + 2, _mm_unpacklo_epi16(bgHi, rxHi));
        _mm_storeu_si128(to + 3, _mm_unpackhi_epi16(bgHi, rxHi));
    }
}

void convertRow(YuvFormat format, const Coefficients& k, const Row& row, int width, uint32_t* out) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(128);
    const __m128i lumaLow = _mm_set1_epi8(16), lumaHigh = _mm_set1_epi8(char(235));
    const __m128i chromaLow = _mm_set1_epi8(16), chromaHigh = _mm_set1_epi8(char(240));
    const __m128i lowBytes = _mm_set1_epi16(0x00FF);
    const __m128i lowHalves = _mm_set1_epi32(0xFFFF);
    const auto holdLuma = [&](__m128i bytes) {
        return _mm_min_epu8(_mm_max_epu8(bytes, lumaLow), lumaHigh);
    };
    const auto holdChroma = [&](__m128i bytes) {
        return _mm_min_epu8(_mm_max_epu8(bytes, chromaLow), chromaHigh);
    };
    const bool aligned = (reinterpret_cast<uintptr_t>(out) & 15) == 0;
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        __m128i yLo, yHi, u, v;
        switch (format) {
        case YuvFormat::I420:
        case YuvFormat::YV12: {
            const __m128i y =
                holdLuma(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row.y + x)));
            yLo = _mm_unpacklo_epi8(y, zero);
            yHi = _mm_unpackhi_epi8(y, zero);
            u = _mm_unpacklo_epi8(
                holdChroma(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row.u + x / 2))), zero);
            v = _mm_unpacklo_epi8(
                holdChroma(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row.v + x / 2))), zero);
            break;
        }
        case YuvFormat::NV12: {
            const __m128i y =
                holdLuma(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row.y + x)));
            yLo = _mm_unpacklo_epi8(y, zero);
            yHi = _mm_unpackhi_epi8(y, zero);
            const __m128i uv =
                holdChroma(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row.u + x)));
            u = _mm_and_si128(uv, lowBytes);
            v = _mm_srli_epi16(uv, 8);
            break;
        }
        case YuvFormat::YUY2:
        default: {
            // Y0 U Y1 V: lumas in the low bytes of each 16-bit lane, chroma in the high ones.
            const __m128i p0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row.y + 2 * x));
            const __m128i p1 =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(row.y + 2 * x + 16));
            const __m128i low16 = _mm_set1_epi16(16), high235 = _mm_set1_epi16(235);
            const __m128i low = _mm_set1_epi16(16), high240 = _mm_set1_epi16(240);
            yLo = _mm_min_epi16(_mm_max_epi16(_mm_and_si128(p0, lowBytes), low16), high235);
            yHi = _mm_min_epi16(_mm_max_epi16(_mm_and_si128(p1, lowBytes), low16), high235);
            const __m128i c0 = _mm_srli_epi16(p0, 8), c1 = _mm_srli_epi16(p1, 8); // u v u v
            u = _mm_min_epi16(_mm_max_epi16(_mm_packs_epi32(_mm_and_si128(c0, lowHalves),
                                                            _mm_and_si128(c1, lowHalves)),
                                            low),
                              high240);
            v = _mm_min_epi16(
                _mm_max_epi16(_mm_packs_epi32(_mm_srli_epi32(c0, 16), _mm_srli_epi32(c1, 16)), low),
                high240);
            break;
        }
        }
        u = _mm_sub_epi16(u, half);
        v = _mm_sub_epi16(v, half);
        if (aligned) {
            putSixteen<true>(k, yLo, yHi, u, v, out + x);
        } else {
            putSixteen<false>(k, yLo, yHi, u, v, out + x);
        }
    }
    if (aligned) {
        _mm_sfence();
    }
    convertRowPlain(format, k, row, x, width, out);
}
#else
void convertRow(YuvFormat format, const Coefficients& k, const Row& row, int width, uint32_t* out) {
    convertRowPlain(format, k, row, 0, width, out);
}
#endif

using RowConverter = void (*)(YuvFormat, const Coefficients&, const Row&, int, uint32_t*);

void plainRow(YuvFormat format, const Coefficients& k, const Row& row, int width, uint32_t* out) {
    convertRowPlain(format, k, row, 0, width, out);
}

void convert(RowConverter convertOne, YuvFormat format, YuvMatrix matrix, const uint8_t* buffer,
             const YuvPlanes& planes, int width, int height, const FrameTarget& target) {
    if (width <= 0 || height <= 0 || target.width <= 0 || target.height <= 0 ||
        target.pixels == nullptr) {
        return;
    }
    const Coefficients k(matrix, target.levels);
    const bool sameWidth = target.width == width;
    std::vector<uint32_t> line(sameWidth ? 0 : size_t(width));
    std::vector<int> columns(sameWidth ? 0 : size_t(target.width));
    for (int x = 0; x < int(columns.size()); ++x) {
        columns[size_t(x)] = int(int64_t(x) * width / target.width);
    }
    const uint32_t* previous = nullptr;
    int previousRow = -1;
    for (int ty = 0; ty < target.height; ++ty) {
        uint32_t* out = target.pixels + intptr_t(ty) * target.stride;
        const int sy = int(int64_t(ty) * height / target.height);
        if (sy == previousRow) {
            std::memcpy(out, previous, size_t(target.width) * 4); // an enlarged row again
            continue;
        }
        const Row row = rowOf(buffer, planes, sy);
        if (sameWidth) {
            convertOne(format, k, row, width, out);
        } else {
            convertOne(format, k, row, width, line.data());
            for (int x = 0; x < target.width; ++x) {
                out[x] = line[size_t(columns[size_t(x)])];
            }
        }
        previous = out;
        previousRow = sy;
    }
}

} // namespace

void yuvToTarget(YuvFormat format, YuvMatrix matrix, const uint8_t* buffer, const YuvPlanes& planes,
                 int width, int height, const FrameTarget& target) {
    convert(convertRow, format, matrix, buffer, planes, width, height, target);
}

void yuvToTargetPlain(YuvFormat format, YuvMatrix matrix, const uint8_t* buffer,
                      const YuvPlanes& planes, int width, int height, const FrameTarget& target) {
    convert(plainRow, format, matrix, buffer, planes, width, height, target);
}

} // namespace standin
