#include "playback/levels.h"

int32_t engineVolume(int32_t hostValue) {
    return hostValue / 655;
}

int32_t pictureLevel(int32_t hostValue) {
    // In 64 bits so that the subtraction cannot overflow for the most negative input.
    const int64_t level = int64_t{hostValue} - 128;
    if (level < -128) {
        return -128;
    }
    if (level > 127) {
        return 127;
    }
    return static_cast<int32_t>(level);
}

uint32_t packWaveVolume(uint32_t first, uint32_t second) {
    return (second & 0xFFFFu) << 16 | (first & 0xFFFFu);
}
