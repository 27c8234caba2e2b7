// Broken and hostile media files for the players' robustness tests: a small good AVI with one
// header field changed or the file cut short, and WAV files with any format fields at all.
#pragma once

#include <cstdint>
#include <string>

namespace mediagen {

enum class AviFlaw {
    None,              // the good file: 64 x 48, 24-bit, 10 frames at 25 per second, with sound
    ShortFrames,       // the bitmap header claims 640 x 480, each frame holds 64 x 48
    HugeSize,          // 100000 x 100000 pixels claimed
    ZeroSize,          // 0 x 0 pixels
    LowestHeight,      // height -2^31
    WrappedHeaderSize, // header size 0xFFFFFF00: header + pixels wraps 32 bits
    HugeColourCount,   // 8-bit with 0x40000001 colours: four bytes a colour wraps 32 bits
    ZeroScale,         // video stream time scale 0
    ZeroRate,          // video stream rate 0
    HugeLength,        // the stream header claims 2^32 - 1 frames
    CutInFrames,       // file cut in the middle of the frames: no index
    CutInHeader,       // file cut inside the stream headers
};

bool writeFlawedAvi(const std::string& path, AviFlaw flaw);

// A WAV file with exactly these format fields and dataBytes of a ramp that climbs through every
// sample value; the data chunk's size field says declaredDataBytes (0: dataBytes).
struct WavFields {
    uint16_t formatTag = 1;
    uint16_t channels = 2;
    uint32_t sampleRate = 44100;
    uint32_t bytesPerSecond = 176400;
    uint16_t blockAlign = 4;
    uint16_t bitsPerSample = 16;
    uint32_t dataBytes = 17640;
    uint32_t declaredDataBytes = 0;
};

bool writeWavWithFields(const std::string& path, const WavFields& fields);

} // namespace mediagen
