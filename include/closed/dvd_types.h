// Plain records of the DVD navigator's interface, usable without windows.h.
#pragma once

#include <stdint.h>

// Hours, minutes, seconds and frames, each one unsigned byte.
struct DvdTimeCode {
    uint8_t hours;
    uint8_t minutes;
    uint8_t seconds;
    uint8_t frames;
};
static_assert(sizeof(DvdTimeCode) == 4, "the time code is four bytes");

// 52 bytes, laid out as DirectShow's DVD video attributes; the words at byte offsets 36 and 40
// hold the source width and height.
struct DvdVideoAttributes {
    uint32_t words[13];
};
static_assert(sizeof(DvdVideoAttributes) == 52, "the attributes record is 52 bytes");
enum : int { DVD_ATTR_WIDTH_WORD = 36 / 4, DVD_ATTR_HEIGHT_WORD = 40 / 4 };
