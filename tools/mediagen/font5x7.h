// A 5 x 7 pixel font for the labels burnt into the test pictures: digits, upper-case letters
// and a little punctuation. Anything else draws as a blank cell.
#pragma once

#include <cstdint>

namespace mediagen {

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;

// Seven rows, bit 4 the leftmost pixel.
const uint8_t* glyphRows(char c);

} // namespace mediagen
