#include "media/sound/wav_format.h"

#include "media/little_endian.h"

#include <cstring>

namespace standin {

bool readWaveFormat(const uint8_t* bytes, size_t size, WaveFormat& format) {
    if (bytes == nullptr || size < 16) {
        return false;
    }
    format.formatTag = readLe16(bytes);
    format.channels = readLe16(bytes + 2);
    format.sampleRate = readLe32(bytes + 4);
    format.bytesPerSecond = readLe32(bytes + 8);
    format.blockAlign = readLe16(bytes + 12);
    format.bitsPerSample = readLe16(bytes + 14);
    return true;
}

bool playablePcm(const WaveFormat& format) {
    const bool bitsKnown = format.bitsPerSample == 8 || format.bitsPerSample == 16;
    return format.formatTag == kWaveFormatPcm && bitsKnown && format.channels >= 1 &&
           format.channels <= kMaxPcmChannels && format.sampleRate >= 1 &&
           format.sampleRate <= kMaxPcmRate && format.bytesPerSecond != 0 &&
           format.blockAlign == format.channels * format.bitsPerSample / 8;
}

WavFileCheck readWavFile(const uint8_t* bytes, size_t size, WavFile& wav) {
    wav = WavFile();
    if (bytes == nullptr || size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 ||
        std::memcmp(bytes + 8, "WAVE", 4) != 0) {
        return WavFileCheck::NotWav;
    }
    bool formatFound = false;
    uint64_t at = 12;
    while (at + 8 <= size && !(formatFound && wav.hasData)) {
        const uint8_t* chunk = bytes + at;
        const uint32_t chunkSize = readLe32(chunk + 4);
        if (!formatFound && std::memcmp(chunk, "fmt ", 4) == 0) {
            const bool whole = chunkSize <= size - (at + 8);
            if (!whole || !readWaveFormat(chunk + 8, chunkSize, wav.format) ||
                !playablePcm(wav.format)) {
                return WavFileCheck::Unplayable;
            }
            formatFound = true;
        } else if (!wav.hasData && std::memcmp(chunk, "data", 4) == 0) {
            wav.hasData = true;
            wav.dataOffset = at + 8;
            wav.dataBytes = chunkSize;
        }
        at += 8 + uint64_t(chunkSize) + (chunkSize & 1);
    }
    return formatFound ? WavFileCheck::Playable : WavFileCheck::Unplayable;
}

uint64_t wavSampleFrames(const WavFile& wav, uint64_t fileBytes) {
    if (!wav.hasData || wav.format.blockAlign == 0 || fileBytes <= wav.dataOffset) {
        return 0;
    }
    const uint64_t inFile = fileBytes - wav.dataOffset;
    const uint64_t bytes = wav.dataBytes < inFile ? wav.dataBytes : inFile;
    return bytes / wav.format.blockAlign;
}

} // namespace standin
