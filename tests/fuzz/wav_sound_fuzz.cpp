// Sound through the stand-in engine: a WAV file's header read, its format checked, its sample
// frames counted, then the frames converted to 16-bit stereo and the channel mode and volumes
// applied. Bytes that are no WAV file are taken as an AVI sound stream: its 16-byte format,
// then its samples. Input: channel mode, left and right volume (one byte each), then the file.
#include "fuzz_check.h"

#include "media/little_endian.h"
#include "media/sound/pcm_channels.h"
#include "media/sound/wav_format.h"

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <memory>
#include <string>

namespace {

using namespace standin;

constexpr size_t kSettingsBytes = 3;
constexpr uint64_t kMostFrames = 4096; // one conversion at a time, as the player makes them

int sampleOf(const uint8_t* frame, int channel, int bits) {
    return bits == 8 ? (int(frame[channel]) - 128) * 256 : int16_t(readLe16(frame + 2 * channel));
}

void convertAndCheck(const uint8_t* samples, uint64_t frames, const WaveFormat& format, int mode,
                     int leftVolume, int rightVolume) {
    const int count = int(frames < kMostFrames ? frames : kMostFrames);
    const int bits = format.bitsPerSample;
    const int channels = format.channels;
    std::unique_ptr<int16_t[]> stereo(new int16_t[2 * size_t(count) + 1]);
    toStereo16(samples, count, bits, channels, stereo.get());
    std::unique_ptr<int[]> sides(new int[2 * size_t(count) + 1]);
    for (int i = 0; i < count; ++i) {
        const uint8_t* frame = samples + size_t(i) * format.blockAlign;
        sides[2 * i] = sampleOf(frame, 0, bits);
        sides[2 * i + 1] = channels > 1 ? sampleOf(frame, 1, bits) : sides[2 * i];
        FUZZ_CHECK(stereo[2 * i] == sides[2 * i] && stereo[2 * i + 1] == sides[2 * i + 1],
                   "frame " + std::to_string(i) + " of " + std::to_string(channels) + " x " +
                       std::to_string(bits) + " bits becomes its first two channels");
    }
    applyChannelMode(stereo.get(), count, mode, leftVolume, rightVolume);
    for (int i = 0; i < count; ++i) {
        int left = sides[2 * i];
        int right = sides[2 * i + 1];
        if (mode == MODE_LEFT) {
            right = left;
        } else if (mode == MODE_RIGHT) {
            left = right;
        } else if (mode == MODE_MIXED) {
            left = right = (left + right) / 2;
        }
        FUZZ_CHECK(stereo[2 * i] == left * leftVolume / 100 &&
                       stereo[2 * i + 1] == right * rightVolume / 100,
                   "mode " + std::to_string(mode) + " and volumes " + std::to_string(leftVolume) +
                       "/" + std::to_string(rightVolume) + " on frame " + std::to_string(i));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kSettingsBytes) {
        return 0;
    }
    const int mode = data[0] % 5; // the four modes and an unknown one
    const int leftVolume = data[1] % 101;
    const int rightVolume = data[2] % 101;
    const size_t fileBytes = size - kSettingsBytes;
    std::unique_ptr<uint8_t[]> file(new uint8_t[fileBytes == 0 ? 1 : fileBytes]);
    memcpy(file.get(), data + kSettingsBytes, fileBytes);

    WavFile wav;
    switch (readWavFile(file.get(), fileBytes, wav)) {
    case WavFileCheck::Unplayable:
        return 0;
    case WavFileCheck::Playable: {
        FUZZ_CHECK(playablePcm(wav.format), "a playable WAV file has a playable format");
        const uint64_t frames = wavSampleFrames(wav, fileBytes);
        if (!wav.hasData) {
            FUZZ_CHECK(frames == 0, "no sample frames without a data chunk");
            return 0;
        }
        FUZZ_CHECK(wav.dataOffset <= fileBytes, "the data chunk starts inside the file");
        const uint64_t bytes = frames * wav.format.blockAlign;
        FUZZ_CHECK(bytes <= fileBytes - wav.dataOffset && bytes <= wav.dataBytes,
                   "the frames counted lie in the file and in the data chunk");
        // The same header at the start of a longer file: never more than the chunk holds.
        FUZZ_CHECK(wavSampleFrames(wav, fileBytes + UINT32_MAX) <=
                       wav.dataBytes / wav.format.blockAlign,
                   "a longer file has no more frames than its data chunk");
        convertAndCheck(file.get() + wav.dataOffset, frames, wav.format, mode, leftVolume,
                        rightVolume);
        return 0;
    }
    case WavFileCheck::NotWav:
        break;
    }

    WaveFormat format;
    if (!readWaveFormat(file.get(), fileBytes, format) || !playablePcm(format)) {
        return 0;
    }
    convertAndCheck(file.get() + 16, (fileBytes - 16) / format.blockAlign, format, mode, leftVolume,
                    rightVolume);
    return 0;
}
