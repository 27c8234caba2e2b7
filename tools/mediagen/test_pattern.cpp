/*
 * Draws one frame of the test picture as palette indices, computed from the frame number alone, so
 * frames can be drawn in any order. drawTestPattern paints the scrolling bars, then the ramp and
 * its marker, and last the text box, which covers what lies beneath it. Text and boxes go through
 * fillRect, which clips to the picture, while testPalette gives the indices their colours.
 */
#include "test_pattern.h"

#include "font5x7.h"

#include <algorithm>
#include <cstdio>

namespace mediagen {
namespace {

// Indices 0 to 7 are the bar colours, 8 is the text box and 16 to 255 the grey ramp. The ramp's
// first index and count must add up to no more than the palette's 256 entries.
enum : uint8_t {
    kBlack = 0,
    kWhite = 1,
    kTextBox = 8,
    kRampFirst = 16,
    kRampCount = 240,
};

// White, yellow, cyan, green, magenta, red, blue, black.
const uint8_t kBarOrder[8] = {1, 2, 3, 4, 5, 6, 7, 0};

// The right and bottom edges are exclusive. Clipping lets callers pass edges outside the picture,
// as the marker does at frame 0.
void fillRect(IndexedImage& image, int x0, int y0, int x1, int y1, uint8_t colour) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, image.width);
    y1 = std::min(y1, image.height);
    for (int y = y0; y < y1; ++y) {
        std::fill(&image.at(x0, y), &image.at(x0, y) + std::max(0, x1 - x0), colour);
    }
}

} // namespace

const std::vector<Rgb>& testPalette() {
    static const std::vector<Rgb> palette = [] {
        std::vector<Rgb> p(256, Rgb{0, 0, 0});
        p[0] = {0, 0, 0};
        p[1] = {255, 255, 255};
        p[2] = {255, 255, 0};
        p[3] = {0, 255, 255};
        p[4] = {0, 255, 0};
        p[5] = {255, 0, 255};
        p[6] = {255, 0, 0};
        p[7] = {0, 0, 255};
        p[kTextBox] = {32, 32, 32};
        for (int i = 0; i < kRampCount; ++i) {
            // Dividing by count - 1 makes the ramp reach both ends: step 0 gives 0, step 120 gives
            // 128 and step 239 gives 255.
            const auto v = static_cast<uint8_t>(i * 255 / (kRampCount - 1));
            p[kRampFirst + i] = {v, v, v};
        }
        return p;
    }();
    return palette;
}

std::string frameTimeText(int frameIndex, int fps) {
    // The product is taken in 64 bits so that a high frame number does not overflow. Frame 38 at
    // 25 fps gives 152 hundredths, shown as 00:01.52. The rate must not be 0.
    const int hundredths = static_cast<int>(int64_t(frameIndex) * 100 / fps);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d.%02d", hundredths / 6000, hundredths / 100 % 60,
                  hundredths % 100);
    return text;
}

void drawText(IndexedImage& image, int x, int y, int scale, const std::string& text,
              uint8_t colour) {
    for (char c : text) {
        const uint8_t* rows = glyphRows(c);
        for (int row = 0; row < kGlyphHeight; ++row) {
            for (int col = 0; col < kGlyphWidth; ++col) {
                // Bit 4 of a row is its leftmost column.
                if (rows[row] & (0x10 >> col)) {
                    fillRect(image, x + col * scale, y + row * scale, x + (col + 1) * scale,
                             y + (row + 1) * scale, colour);
                }
            }
        }
        x += (kGlyphWidth + 1) * scale;
    }
}

void drawTestPattern(IndexedImage& image, const PatternFrame& frame) {
    const int w = image.width;
    const int h = image.height;
    const int barsBottom = h * 2 / 3;

    // Bars move left by w/100 pixels a frame: one bar width per 12.5 frames.
    const int shift = static_cast<int>(int64_t(frame.index) * w / 100 % w);
    for (int x = 0; x < w; ++x) {
        // Evaluated left to right. With w = 320, frame 10 shifts by 32, so the second bar starts
        // at x = 8 instead of 40: (8 + 32) * 8 / 320 = 1.
        const int bar = (x + shift) % w * 8 / w;
        for (int y = 0; y < barsBottom; ++y) {
            image.at(x, y) = kBarOrder[bar];
        }
    }
    for (int x = 0; x < w; ++x) {
        // The left column gets index 16 and the right one 255; the max avoids dividing by zero in
        // a picture one pixel wide.
        const auto level =
            static_cast<uint8_t>(kRampFirst + x * (kRampCount - 1) / std::max(1, w - 1));
        for (int y = barsBottom; y < h; ++y) {
            image.at(x, y) = level;
        }
    }
    // Progress marker across the ramp.
    const int markerX =
        frame.count > 1 ? int(int64_t(frame.index) * (w - 1) / (frame.count - 1)) : 0;
    const int markerW = std::max(2, w / 160);
    fillRect(image, markerX - markerW / 2, barsBottom, markerX + markerW - markerW / 2, h, kBlack);

    const int scale = std::max(1, h / 120);
    const int cellW = (kGlyphWidth + 1) * scale;
    const int lineH = (kGlyphHeight + 2) * scale;
    char number[32];
    std::snprintf(number, sizeof number, "FRAME %05d", frame.index);
    const std::string lines[3] = {frame.label, number,
                                  "TIME " + frameTimeText(frame.index, frame.fps)};
    size_t longest = 0;
    for (const std::string& line : lines) {
        longest = std::max(longest, line.size());
    }
    const int margin = 2 * scale;
    // The gap below the last line is taken off, which leaves equal margins above and below the
    // text.
    fillRect(image, 0, 0, int(longest) * cellW + 2 * margin, 3 * lineH + 2 * margin - 2 * scale,
             kTextBox);
    for (int i = 0; i < 3; ++i) {
        drawText(image, margin, margin + i * lineH, scale, lines[i], kWhite);
    }
}

} // namespace mediagen
