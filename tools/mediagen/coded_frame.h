// A picture that says which frame it is after any lossy codec: eight colour bars across the top
// half (white, yellow, cyan, green, magenta, red, blue, black) and, below them, the frame
// number in eight large black or white blocks (lowest bit on the left). Read back from a screen
// or a snapshot at any scale, it names the frame and tells whether its colours came through.
#pragma once

#include "test_pattern.h"

#include <cstdint>
#include <functional>
#include <ostream>

namespace mediagen {

constexpr int kCodedBars = 8;
constexpr int kCodedBits = 8;

// The colour of a pixel of frame `frame` in a width x height picture, (0, 0) at the top left.
Rgb codedFramePixel(int frame, int x, int y, int width, int height);

// Paints 24-bit bottom-up DIB rows (B, G, R) of a width x height picture.
void paintCodedFrame(int frame, int width, int height, uint8_t* rows, uint32_t stride);

// What a picture shows, read at the middle of each bar and block through pixel(x, y) in a
// picture of width x height (any size: the pattern scales).
struct CodedReading {
    int frame = -1;        // -1: a block neither black nor white
    int worstBarError = 0; // largest difference of a component from its bar's colour
    Rgb bars[kCodedBars] = {};
};

CodedReading readCodedFrame(const std::function<Rgb(int x, int y)>& pixel, int width, int height);

inline std::ostream& operator<<(std::ostream& out, const CodedReading& reading) {
    out << "frame " << reading.frame << ", bars";
    for (const Rgb& c : reading.bars) {
        out << " (" << int(c.r) << "," << int(c.g) << "," << int(c.b) << ")";
    }
    return out << ", worst bar error " << reading.worstBarError;
}

} // namespace mediagen
