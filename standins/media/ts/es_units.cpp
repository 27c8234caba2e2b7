#include "media/ts/es_units.h"

namespace standin {
namespace {

constexpr int kAdtsRates[13] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                22050, 16000, 12000, 11025, 8000,  7350};

} // namespace

bool readAdts(const uint8_t* p, size_t size, AdtsFrame& frame) {
    if (size < 7 || p[0] != 0xFF || (p[1] & 0xF6) != 0xF0) {
        return false; // sync word, layer 0
    }
    frame.headerBytes = (p[1] & 1) ? 7 : 9;
    frame.objectType = (p[2] >> 6) + 1;
    frame.sampleRateIndex = p[2] >> 2 & 0x0F;
    frame.channels = (p[2] & 1) << 2 | p[3] >> 6;
    frame.frameBytes = size_t(p[3] & 3) << 11 | size_t(p[4]) << 3 | p[5] >> 5;
    const int blocks = (p[6] & 3) + 1;
    if (frame.sampleRateIndex >= 13 || frame.channels == 0 || blocks != 1 ||
        frame.frameBytes <= frame.headerBytes || frame.frameBytes > size) {
        return false;
    }
    frame.sampleRate = kAdtsRates[frame.sampleRateIndex];
    return true;
}

void audioSpecificConfig(const AdtsFrame& frame, uint8_t out[2]) {
    out[0] = uint8_t(frame.objectType << 3 | frame.sampleRateIndex >> 1);
    out[1] = uint8_t((frame.sampleRateIndex & 1) << 7 | frame.channels << 3);
}

bool h264StartsHere(const uint8_t* p, size_t size) {
    for (size_t i = 0; i + 3 < size; ++i) {
        if (p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 1) {
            const int type = p[i + 3] & 0x1F;
            if (type == 5 || type == 7) {
                return true;
            }
            i += 2;
        }
    }
    return false;
}

} // namespace standin
