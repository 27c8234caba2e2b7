#include "coded_frame.h"

#include <cstdlib>

namespace mediagen {
namespace {

const Rgb kBars[kCodedBars] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                               {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};
const Rgb kGrey = {128, 128, 128};
const Rgb kBlackBlock = {0, 0, 0};
const Rgb kWhiteBlock = {255, 255, 255};

// The blocks fill the middle of the lower half's height, each column an eighth of the width.
bool inBlockRows(int y, int height) {
    return y >= height * 5 / 8 && y < height * 7 / 8;
}

bool inBlockColumns(int x, int width) {
    const int column = width / kCodedBits;
    const int margin = column / 8;
    const int within = x % column;
    return within >= margin && within < column - margin;
}

} // namespace

Rgb codedFramePixel(int frame, int x, int y, int width, int height) {
    if (y < height / 2) {
        return kBars[x * kCodedBars / width];
    }
    if (inBlockRows(y, height) && inBlockColumns(x, width)) {
        const int bit = x * kCodedBits / width;
        return (frame >> bit & 1) != 0 ? kWhiteBlock : kBlackBlock;
    }
    return kGrey;
}

void paintCodedFrame(int frame, int width, int height, uint8_t* rows, uint32_t stride) {
    for (int y = 0; y < height; ++y) {
        uint8_t* row = rows + size_t(height - 1 - y) * stride;
        for (int x = 0; x < width; ++x) {
            const Rgb c = codedFramePixel(frame, x, y, width, height);
            row[3 * x] = c.b;
            row[3 * x + 1] = c.g;
            row[3 * x + 2] = c.r;
        }
    }
}

CodedReading readCodedFrame(const std::function<Rgb(int x, int y)>& pixel, int width, int height) {
    CodedReading reading;
    for (int i = 0; i < kCodedBars; ++i) {
        const Rgb c = pixel((2 * i + 1) * width / (2 * kCodedBars), height / 4);
        reading.bars[i] = c;
        const int errors[3] = {std::abs(c.r - kBars[i].r), std::abs(c.g - kBars[i].g),
                               std::abs(c.b - kBars[i].b)};
        for (int e : errors) {
            reading.worstBarError = e > reading.worstBarError ? e : reading.worstBarError;
        }
    }
    int frame = 0;
    for (int bit = 0; bit < kCodedBits; ++bit) {
        const Rgb c = pixel((2 * bit + 1) * width / (2 * kCodedBits), height * 3 / 4);
        const int luma = (c.r + 2 * c.g + c.b) / 4;
        if (luma > 192) {
            frame |= 1 << bit;
        } else if (luma > 64) {
            return reading; // frame -1: neither black nor white
        }
    }
    reading.frame = frame;
    return reading;
}

} // namespace mediagen
