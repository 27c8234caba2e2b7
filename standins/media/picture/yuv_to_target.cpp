#include "media/picture/yuv_to_target.h"

#include "media/picture/yuv_to_target_rows.h"

#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include "media/picture/yuv_to_target_lanes.h"
#define QARNVOD_SSE2 1
#endif

namespace standin {
namespace {

using yuv_rows::Coefficients;
using yuv_rows::Row;

// The fixed point of yuv_to_target_rows.h for a matrix and levels.
Coefficients coefficientsFor(YuvMatrix matrix, const PictureLevels& levels) {
    const bool hd = matrix == YuvMatrix::Bt709;
    const double contrast = (128 + clampLevel(levels.contrast)) / 128.0;
    const double colour = contrast * (128 + clampLevel(levels.saturation)) / 128.0;
    const double cy = 1.164 * contrast;
    const double c[4] = {(hd ? 1.793 : 1.596) * colour, -(hd ? 0.213 : 0.392) * colour,
                         -(hd ? 0.533 : 0.813) * colour, (hd ? 2.112 : 2.017) * colour};
    // Contrast keeps mid grey where it is; brightness moves every component.
    const double grey = 128.0 * (1.0 - contrast) + clampLevel(levels.brightness);
    Coefficients k;
    for (k.shift = 7; k.shift > 2; --k.shift) {
        const double unit = double(1 << k.shift);
        bool fits = (cy * unit + 0.5) * 219 <= 32767 && std::fabs(grey * unit) < 32000;
        for (double v : c) {
            fits = fits && (std::fabs(v) * unit + 0.5) * 112 <= 32767;
        }
        if (fits) {
            break;
        }
    }
    const double unit = double(1 << k.shift);
    const auto fixed = [&](double v) { return int16_t(std::lround(v * unit)); };
    k.y = fixed(cy);
    k.rv = fixed(c[0]);
    k.gu = fixed(c[1]);
    k.gv = fixed(c[2]);
    k.bu = fixed(c[3]);
    k.offset = int16_t(std::lround(grey * unit) + (1 << (k.shift - 1)));
    return k;
}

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

// The first pixels of a row, as many as the kernel does at once; returns how many it did.
using FastRow = int (*)(YuvFormat, const Coefficients&, const Row&, int, uint32_t*);

int noFastRow(YuvFormat, const Coefficients&, const Row&, int, uint32_t*) {
    return 0;
}

#ifdef QARNVOD_SSE2
int sse2Row(YuvFormat format, const Coefficients& k, const Row& row, int width, uint32_t* out) {
    const size_t groups = size_t(width / 16);
    yuv_rows::sixteens(format, k, row, 0, groups, out);
    return int(16 * groups);
}
#endif

FastRow fastRowOf(YuvKernel kernel) {
    switch (kernel) {
    case YuvKernel::Plain:
        break;
    case YuvKernel::Sse2:
#ifdef QARNVOD_SSE2
        return sse2Row;
#else
        break;
#endif
    case YuvKernel::Avx2:
        if (yuvKernelOffered(YuvKernel::Avx2)) {
            return yuv_rows::convertRowAvx2;
        }
        break;
    }
    return noFastRow;
}

void convertRow(FastRow fastRow, YuvFormat format, const Coefficients& k, const Row& row, int width,
                uint32_t* out) {
    convertRowPlain(format, k, row, fastRow(format, k, row, width, out), width, out);
}

void convert(FastRow fastRow, YuvFormat format, YuvMatrix matrix, const uint8_t* buffer,
             const YuvPlanes& planes, int width, int height, const FrameTarget& target) {
    if (width <= 0 || height <= 0 || target.width <= 0 || target.height <= 0 ||
        target.pixels == nullptr) {
        return;
    }
    const Coefficients k = coefficientsFor(matrix, target.levels);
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
            convertRow(fastRow, format, k, row, width, out);
        } else {
            convertRow(fastRow, format, k, row, width, line.data());
            for (int x = 0; x < target.width; ++x) {
                out[x] = line[size_t(columns[size_t(x)])];
            }
        }
        previous = out;
        previousRow = sy;
    }
}

YuvKernel fastestKernel() {
    for (YuvKernel kernel : {YuvKernel::Avx2, YuvKernel::Sse2}) {
        if (yuvKernelOffered(kernel)) {
            return kernel;
        }
    }
    return YuvKernel::Plain;
}

} // namespace

bool yuvKernelOffered(YuvKernel kernel) {
    switch (kernel) {
    case YuvKernel::Plain:
        return true;
    case YuvKernel::Sse2:
#ifdef QARNVOD_SSE2
        return true;
#else
        return false;
#endif
    case YuvKernel::Avx2: {
        static const bool offered = yuv_rows::avx2Offered();
        return offered;
    }
    }
    return false;
}

void yuvToTargetWith(YuvKernel kernel, YuvFormat format, YuvMatrix matrix, const uint8_t* buffer,
                     const YuvPlanes& planes, int width, int height, const FrameTarget& target) {
    convert(fastRowOf(kernel), format, matrix, buffer, planes, width, height, target);
}

void yuvToTarget(YuvFormat format, YuvMatrix matrix, const uint8_t* buffer, const YuvPlanes& planes,
                 int width, int height, const FrameTarget& target) {
    static const YuvKernel fastest = fastestKernel();
    yuvToTargetWith(fastest, format, matrix, buffer, planes, width, height, target);
}

void yuvToTargetPlain(YuvFormat format, YuvMatrix matrix, const uint8_t* buffer,
                      const YuvPlanes& planes, int width, int height, const FrameTarget& target) {
    yuvToTargetWith(YuvKernel::Plain, format, matrix, buffer, planes, width, height, target);
}

} // namespace standin
