// Sound formats as WAV files and AVI sound streams describe them (the WAVEFORMAT fields), and
// the ones the sound path plays. A format that passes playablePcm never makes the conversion
// read past a sample frame or the player allocate more than a few buffers of 50 ms.
#pragma once

#include <cstddef>
#include <cstdint>

namespace standin {

constexpr uint16_t kWaveFormatPcm = 1;
constexpr int kMaxPcmChannels = 8;
constexpr uint32_t kMaxPcmRate = 384000;

struct WaveFormat {
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint32_t bytesPerSecond = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
};

// The first 16 bytes of a WAVEFORMAT(EX), little-endian; false when there are fewer.
bool readWaveFormat(const uint8_t* bytes, size_t size, WaveFormat& format);

// PCM of 8 or 16 bits, 1..kMaxPcmChannels channels, 1..kMaxPcmRate sample frames a second, a
// block of exactly one sample frame and a non-zero byte rate.
bool playablePcm(const WaveFormat& format);

enum class WavFileCheck {
    NotWav,     // does not start as a RIFF WAVE file
    Playable,   // its format chunk passes playablePcm
    Unplayable, // a WAV file without a format chunk among these bytes, or with one that fails
};

// What the first bytes of a WAV file say.
struct WavFile {
    WaveFormat format;       // as read, playable or not; zero without a whole format chunk
    bool hasData = false;    // the data chunk's header lies among the bytes
    uint64_t dataOffset = 0; // of its first sample in the file
    uint32_t dataBytes = 0;  // as its header says
};

// Looks at the first `size` bytes of a file (the whole file or its beginning).
WavFileCheck readWavFile(const uint8_t* bytes, size_t size, WavFile& wav);

// Sample frames the data chunk of a playable WAV file really holds, in a file of fileBytes; 0
// without a data chunk.
uint64_t wavSampleFrames(const WavFile& wav, uint64_t fileBytes);

} // namespace standin
