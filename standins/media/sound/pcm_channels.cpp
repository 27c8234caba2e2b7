#include "media/sound/pcm_channels.h"

#include <cstddef>

namespace standin {
namespace {

int sampleAt(const uint8_t* frame, int index, int bitsPerSample) {
    if (bitsPerSample == 8) {
        return (int(frame[index]) - 128) * 256; // unsigned around 128
    }
    const uint8_t* p = frame + 2 * index;
    return int16_t(uint16_t(p[0] | (p[1] << 8)));
}

int clampVolume(int v) {
    return v < 0 ? 0 : v > 100 ? 100 : v;
}

} // namespace

void toStereo16(const uint8_t* source, int frames, int bitsPerSample, int channels, int16_t* out) {
    const int frameBytes = channels * bitsPerSample / 8;
    for (int i = 0; i < frames; ++i) {
        const uint8_t* frame = source + static_cast<intptr_t>(i) * frameBytes;
        const int left = sampleAt(frame, 0, bitsPerSample);
        const int right = channels > 1 ? sampleAt(frame, 1, bitsPerSample) : left;
        out[2 * i] = int16_t(left);
        out[2 * i + 1] = int16_t(right);
    }
}

void applyChannelMode(int16_t* stereo, int frames, int mode, int leftVolume, int rightVolume) {
    const int lv = clampVolume(leftVolume);
    const int rv = clampVolume(rightVolume);
    for (int i = 0; i < frames; ++i) {
        int left = stereo[2 * i];
        int right = stereo[2 * i + 1];
        switch (mode) {
        case MODE_LEFT:
            right = left;
            break;
        case MODE_RIGHT:
            left = right;
            break;
        case MODE_MIXED:
            left = right = (left + right) / 2;
            break;
        default:
            break;
        }
        stereo[2 * i] = int16_t(left * lv / 100);
        stereo[2 * i + 1] = int16_t(right * rv / 100);
    }
}

void resampleStereo16(const int16_t* stereo, int frames, uint32_t fromRate, uint32_t toRate,
                      std::vector<int16_t>& out) {
    out.clear();
    if (frames <= 0 || fromRate == 0 || toRate == 0) {
        return;
    }
    const int64_t count = int64_t(frames) * toRate / fromRate;
    out.resize(size_t(count) * 2);
    for (int64_t i = 0; i < count; ++i) {
        const int64_t from = i * fromRate / toRate;
        out[size_t(i) * 2] = stereo[from * 2];
        out[size_t(i) * 2 + 1] = stereo[from * 2 + 1];
    }
}

} // namespace standin
