#include "media/picture/yuv_picture.h"

namespace standin {
namespace {

constexpr int kMaxSide = 16384;

uint32_t roundUp(uint32_t v, uint32_t to) {
    return (v + to - 1) / to * to;
}

// Plane offsets for one luma and chroma stride and a plane height; the bytes they need.
uint64_t place(YuvFormat format, int height, uint32_t yStride, uint32_t chromaStride,
               YuvPlanes& planes) {
    const uint64_t rows = uint64_t(height);
    const uint64_t chromaRows = (rows + 1) / 2;
    planes = YuvPlanes();
    planes.yStride = yStride;
    planes.chromaStride = chromaStride;
    const uint64_t luma = uint64_t(yStride) * rows;
    switch (format) {
    case YuvFormat::I420:
    case YuvFormat::YV12: {
        const uint64_t chroma = uint64_t(chromaStride) * chromaRows;
        const uint64_t first = luma;
        const uint64_t second = luma + chroma;
        planes.u = size_t(format == YuvFormat::I420 ? first : second);
        planes.v = size_t(format == YuvFormat::I420 ? second : first);
        return luma + 2 * chroma;
    }
    case YuvFormat::NV12:
        planes.u = planes.v = size_t(luma);
        return luma + uint64_t(chromaStride) * chromaRows;
    case YuvFormat::YUY2:
        return luma;
    }
    return 0;
}

// Bytes one row of each plane needs at the least.
void minimumRows(YuvFormat format, int width, uint32_t& luma, uint32_t& chroma) {
    const uint32_t half = (uint32_t(width) + 1) / 2;
    switch (format) {
    case YuvFormat::I420:
    case YuvFormat::YV12:
        luma = uint32_t(width);
        chroma = half;
        return;
    case YuvFormat::NV12:
        luma = uint32_t(width);
        chroma = 2 * half;
        return;
    case YuvFormat::YUY2:
        luma = 4 * half;
        chroma = 0;
        return;
    }
}

struct Coefficients {
    int y[256];
    int rv[256];
    int gu[256];
    int gv[256];
    int bu[256];

    // Studio-range YUV to RGB, scaled by 1024.
    explicit Coefficients(YuvMatrix matrix) {
        const bool hd = matrix == YuvMatrix::Bt709;
        const double kr = hd ? 1.793 : 1.596;
        const double kgu = hd ? 0.213 : 0.392;
        const double kgv = hd ? 0.533 : 0.813;
        const double kb = hd ? 2.112 : 2.017;
        for (int i = 0; i < 256; ++i) {
            const double c = i - 128;
            y[i] = int(1.164 * (i - 16) * 1024 + 512); // with the rounding of the shift
            rv[i] = int(kr * c * 1024);
            gu[i] = int(-kgu * c * 1024);
            gv[i] = int(-kgv * c * 1024);
            bu[i] = int(kb * c * 1024);
        }
    }
};

const Coefficients& coefficients(YuvMatrix matrix) {
    static const Coefficients sd(YuvMatrix::Bt601);
    static const Coefficients hd(YuvMatrix::Bt709);
    return matrix == YuvMatrix::Bt709 ? hd : sd;
}

// Values from the tables come to -280..540 after the shift: a table clamps them to a byte.
struct ClampTable {
    static constexpr int kLow = 384;
    uint8_t value[1024];
    ClampTable() {
        for (int i = 0; i < 1024; ++i) {
            const int v = i - kLow;
            value[i] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
        }
    }
    uint8_t operator()(int scaled) const { return value[(scaled >> 10) + kLow]; }
};

const ClampTable clampByte;

// Two pixels that share their chroma, the second only when `two`.
inline void putPair(const Coefficients& k, const uint8_t* y, int u, int v, bool two, uint8_t* out) {
    const int red = k.rv[v];
    const int green = k.gu[u] + k.gv[v];
    const int blue = k.bu[u];
    int luma = k.y[y[0]];
    out[0] = clampByte(luma + blue);
    out[1] = clampByte(luma + green);
    out[2] = clampByte(luma + red);
    if (two) {
        luma = k.y[y[1]];
        out[3] = clampByte(luma + blue);
        out[4] = clampByte(luma + green);
        out[5] = clampByte(luma + red);
    }
}

} // namespace

bool yuvLayout(YuvFormat format, int width, int height, uint32_t lumaStride, size_t bytes,
               YuvPlanes& planes) {
    planes = YuvPlanes();
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
        return false;
    }
    uint32_t lumaRow = 0, chromaRow = 0;
    minimumRows(format, width, lumaRow, chromaRow);
    struct Strides {
        uint32_t luma, chroma;
    };
    Strides candidates[3];
    int count = 0;
    if (lumaStride != 0) {
        // A stated stride: the chroma rows of a planar picture take half of it, NV12's all of it.
        const bool planar = format == YuvFormat::I420 || format == YuvFormat::YV12;
        candidates[count++] = {lumaStride, planar ? lumaStride / 2 : lumaStride};
    } else {
        candidates[count++] = {roundUp(lumaRow, 4), roundUp(chromaRow, 4)};
        candidates[count++] = {lumaRow, chromaRow};
    }
    // A buffer of exactly the size first, with the picture's own rows or rows of coded height (a
    // multiple of 16); then any layout that fits.
    const int heights[2] = {height, int(roundUp(uint32_t(height), 16))};
    for (int pass = 0; pass < 2; ++pass) {
        for (int c = 0; c < count; ++c) {
            if (candidates[c].luma < lumaRow || candidates[c].chroma < chromaRow) {
                continue;
            }
            for (int planeHeight : heights) {
                const uint64_t needed =
                    place(format, planeHeight, candidates[c].luma, candidates[c].chroma, planes);
                if (pass == 0 ? needed == bytes : needed <= bytes) {
                    return true;
                }
                if (pass == 1) {
                    break; // only the picture's own rows when the buffer is larger
                }
            }
        }
    }
    planes = YuvPlanes();
    return false;
}

void yuvToBgr(YuvFormat format, YuvMatrix matrix, const uint8_t* buffer, const YuvPlanes& planes,
              int width, int height, uint8_t* bgr, uint32_t bgrStride) {
    const Coefficients& k = coefficients(matrix);
    const int pairs = (width + 1) / 2;
    const bool odd = (width & 1) != 0;
    for (int row = 0; row < height; ++row) {
        uint8_t* out = bgr + size_t(height - 1 - row) * bgrStride;
        const uint8_t* y = buffer + planes.y + size_t(row) * planes.yStride;
        const size_t chromaRow = size_t(row / 2) * planes.chromaStride;
        switch (format) {
        case YuvFormat::I420:
        case YuvFormat::YV12: {
            const uint8_t* u = buffer + planes.u + chromaRow;
            const uint8_t* v = buffer + planes.v + chromaRow;
            for (int p = 0; p < pairs; ++p, y += 2, out += 6) {
                putPair(k, y, u[p], v[p], !odd || p + 1 < pairs, out);
            }
            break;
        }
        case YuvFormat::NV12: {
            const uint8_t* uv = buffer + planes.u + chromaRow;
            for (int p = 0; p < pairs; ++p, y += 2, uv += 2, out += 6) {
                putPair(k, y, uv[0], uv[1], !odd || p + 1 < pairs, out);
            }
            break;
        }
        case YuvFormat::YUY2: {
            // Y0 U Y1 V: the two lumas are two bytes apart.
            uint8_t lumas[2];
            for (int p = 0; p < pairs; ++p, y += 4, out += 6) {
                lumas[0] = y[0];
                lumas[1] = y[2];
                putPair(k, lumas, y[1], y[3], !odd || p + 1 < pairs, out);
            }
            break;
        }
        }
    }
}

} // namespace standin
