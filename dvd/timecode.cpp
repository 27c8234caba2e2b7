/*
 * Converts between DVD time codes and whole seconds in integer arithmetic: 3725 seconds becomes
 * 1:02:05, which gives 3725 again.
 */
#include "dvd/timecode.h"

uint32_t timeCodeSeconds(const DvdTimeCode& time) {
    return uint32_t{time.hours} * 3600 + uint32_t{time.minutes} * 60 + time.seconds;
}

DvdTimeCode timeCodeAt(uint32_t seconds, uint8_t frames) {
    DvdTimeCode time;
    time.hours = static_cast<uint8_t>(seconds / 3600);
    time.minutes = static_cast<uint8_t>(seconds % 3600 / 60);
    time.seconds = static_cast<uint8_t>(seconds % 60);
    time.frames = frames;
    return time;
}
