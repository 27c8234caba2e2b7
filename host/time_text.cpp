/*
 * Formats position and length through one shared helper, joined by a slash.
 */
#include "host/time_text.h"

#include <cstdio>

namespace {

std::string minutesAndSeconds(unsigned seconds) {
    // The largest 32-bit input gives 71582788:15, eleven characters plus terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u", seconds / 60, seconds % 60);
    return text;
}

} // namespace

std::string formatPlaybackTime(unsigned positionSeconds, unsigned lengthSeconds) {
    return minutesAndSeconds(positionSeconds) + " / " + minutesAndSeconds(lengthSeconds);
}
