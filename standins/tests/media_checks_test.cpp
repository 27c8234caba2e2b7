// The checks that stand between a file's headers and every copy, allocation and division the
// players make: DIB layouts, sound formats, WAV files, AVI headers and stream times.
#include "media/source/avi_header.h"
#include "media/picture/dib_layout.h"
#include "media/source/stream_time.h"
#include "media/sound/wav_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace standin {
namespace {

struct DibFields {
    uint32_t size = 40;
    int32_t width = 64;
    int32_t height = 48;
    uint16_t bits = 24;
    uint32_t compression = kBiRgb;
    uint32_t sizeImage = 0;
    uint32_t colours = 0;
};

void put32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + size_t(i)] = uint8_t(v >> (8 * i));
    }
}

// The header alone: checkPackedDib must not read past it whatever `available` says it may.
std::vector<uint8_t> header(const DibFields& f) {
    std::vector<uint8_t> bytes(40, 0);
    put32(bytes, 0, f.size);
    put32(bytes, 4, uint32_t(f.width));
    put32(bytes, 8, uint32_t(f.height));
    bytes[12] = 1;
    bytes[14] = uint8_t(f.bits);
    bytes[15] = uint8_t(f.bits >> 8);
    put32(bytes, 16, f.compression);
    put32(bytes, 20, f.sizeImage);
    put32(bytes, 32, f.colours);
    return bytes;
}

TEST(DibCheck, AcceptsOnlyWhatTheBytesHold) {
    const uint32_t rgb24 = 40 + 64 * 3 * 48;   // 64 x 48 x 24 bits
    const uint32_t pal8 = 40 + 1024 + 64 * 48; // 64 x 48 x 8 bits, 256 colours
    const struct {
        const char* what;
        DibFields fields;
        uint64_t available;
        uint32_t total; // 0: refused
    } cases[] = {
        {"24-bit, exactly the bytes", {}, rgb24, rgb24},
        {"24-bit, one byte short", {}, rgb24 - 1, 0},
        {"top-down rows", {40, 64, -48}, rgb24, rgb24},
        {"rows padded to four bytes", {40, 3, 1}, 40 + 12, 40 + 12},
        {"8-bit with its whole palette", {40, 64, 48, 8}, pal8, pal8},
        {"8-bit with 16 colours", {40, 64, 48, 8, kBiRgb, 0, 16}, 40 + 64 + 3072, 40 + 64 + 3072},
        {"bit fields after a 40-byte header",
         {40, 64, 48, 16, kBiBitfields},
         40 + 12 + 6144,
         40 + 12 + 6144},
        {"bit fields, then the colours the picture uses",
         {40, 64, 48, 16, kBiBitfields, 0, 2},
         40 + 12 + 8 + 6144,
         40 + 12 + 8 + 6144},
        {"bit fields and colours, without room for the masks",
         {40, 64, 48, 16, kBiBitfields, 0, 2},
         40 + 8 + 6144,
         0},
        {"RLE8 takes biSizeImage", {40, 64, 48, 8, kBiRle8, 500}, 40 + 1024 + 500, 40 + 1024 + 500},
        {"RLE8 claiming more than is there", {40, 64, 48, 8, kBiRle8, 0xFFFFFFF0u}, pal8, 0},
        {"V5 header", {124}, 124 + 9216, 124 + 9216},
        {"header size 39", {39}, 100000, 0},
        {"header size 125", {125}, 100000, 0},
        {"header size that wraps 32 bits", {0xFFFFFF00u}, 100000, 0},
        {"zero width", {40, 0, 48}, 100000, 0},
        {"negative width", {40, -64, 48}, 100000, 0},
        {"zero height", {40, 64, 0}, 100000, 0},
        {"lowest height", {40, 64, INT32_MIN}, UINT64_MAX, 0},
        {"wider than 16384", {40, 16385, 1}, UINT64_MAX, 0},
        {"largest picture, every byte there", {40, 16384, 16384, 32}, 0x40000028u, 0x40000028u},
        {"largest picture, one byte short", {40, 16384, 16384, 32}, 0x40000027u, 0},
        {"257 colours", {40, 64, 48, 8, kBiRgb, 0, 257}, UINT64_MAX, 0},
        {"colour count that wraps 32 bits", {40, 64, 48, 8, kBiRgb, 0, 0x40000001u}, UINT64_MAX, 0},
        {"bit count 0", {40, 64, 48, 0}, UINT64_MAX, 0},
        {"bit count 7", {40, 64, 48, 7}, UINT64_MAX, 0},
        {"RLE4 with 8 bits", {40, 64, 48, 8, kBiRle4, 100}, UINT64_MAX, 0},
        {"a compressor's own code", {40, 64, 48, 24, 0x64697663}, UINT64_MAX, 0},
        {"fewer than 40 bytes to read", {}, 39, 0},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> bytes = header(c.fields);
        DibParts parts;
        const bool ok = checkPackedDib(bytes.data(), c.available, parts);
        EXPECT_EQ(ok, c.total != 0) << c.what;
        EXPECT_EQ(parts.total(), c.total) << c.what;
    }
}

TEST(DibCheck, ReportsTheLayoutItChecked) {
    DibParts parts;
    const std::vector<uint8_t> bytes = header({40, 5, -3, 8, kBiRgb, 0, 2});
    ASSERT_TRUE(checkPackedDib(bytes.data(), 40 + 8 + 24, parts));
    EXPECT_EQ(parts.header, 40u);
    EXPECT_EQ(parts.colourTable, 8u);
    EXPECT_EQ(parts.image, 24u) << "three rows of eight bytes";
    EXPECT_EQ(parts.width, 5);
    EXPECT_EQ(parts.rows, 3);
    EXPECT_EQ(parts.bitCount, 8);

    EXPECT_EQ(dibClaimedBytes(header({40, 64, 48, 8, kBiRgb, 3072, 256}).data(), 40),
              40u + 1024 + 3072);
    EXPECT_EQ(dibClaimedBytes(
                  header({0xFFFFFFFFu, 1, 1, 8, kBiRgb, 0xFFFFFFFFu, 0xFFFFFFFFu}).data(), 40),
              0xFFFFFFFFull * 6)
        << "in 64 bits";
    EXPECT_EQ(dibClaimedBytes(bytes.data(), 39), 0u);
}

TEST(StreamTime, ConvertsWithoutOverflowAndRefusesZero) {
    const struct {
        uint32_t units, scale, rate;
        int64_t ms;
    } toMs[] = {
        {25, 1, 25, 1000},
        {1, 1001, 30000, 33},
        {44100, 4, 176400, 1000},
        {0xFFFFFFFFu, 1, 25, kMaxMediaMs},
        {0xFFFFFFFFu, 0xFFFFFFFFu, 1, kMaxMediaMs},
        {10, 0, 25, 0},
        {10, 1, 0, 0},
    };
    for (const auto& c : toMs) {
        EXPECT_EQ(unitsToMs(c.units, c.scale, c.rate), c.ms)
            << c.units << " units of " << c.scale << "/" << c.rate << " s";
    }
    const struct {
        int64_t ms;
        uint32_t scale, rate;
        int64_t units;
    } toUnits[] = {
        {999, 1, 25, 24},
        {1000, 1, 25, 25},
        {-5, 1, 25, 0},
        {kMaxMediaMs, 1, 0xFFFFFFFFu, int64_t(uint64_t(kMaxMediaMs) * 0xFFFFFFFFu / 1000)},
        {INT64_MAX, 1, 0xFFFFFFFFu, int64_t(uint64_t(kMaxMediaMs) * 0xFFFFFFFFu / 1000)},
        {1000, 0, 25, 0},
        {1000, 1, 0, 0},
    };
    for (const auto& c : toUnits) {
        EXPECT_EQ(msToUnits(c.ms, c.scale, c.rate), c.units)
            << c.ms << " ms in units of " << c.scale << "/" << c.rate << " s";
    }
}

TEST(WavFormat, PlaysPcmThatTheSoundPathTakes) {
    const WaveFormat stereo16{kWaveFormatPcm, 2, 44100, 176400, 4, 16};
    const struct {
        const char* what;
        WaveFormat format;
        bool playable;
    } cases[] = {
        {"16-bit stereo", stereo16, true},
        {"8-bit mono", {kWaveFormatPcm, 1, 8000, 8000, 1, 8}, true},
        {"8 channels", {kWaveFormatPcm, 8, 48000, 768000, 16, 16}, true},
        {"9 channels", {kWaveFormatPcm, 9, 48000, 864000, 18, 16}, false},
        {"no channels", {kWaveFormatPcm, 0, 44100, 176400, 4, 16}, false},
        {"65535 channels", {kWaveFormatPcm, 65535, 44100, 176400, 65534, 16}, false},
        {"block align 0", {kWaveFormatPcm, 2, 44100, 176400, 0, 16}, false},
        {"block align of another layout", {kWaveFormatPcm, 2, 44100, 176400, 2, 16}, false},
        {"sample rate 0", {kWaveFormatPcm, 2, 0, 176400, 4, 16}, false},
        {"sample rate above 384 kHz", {kWaveFormatPcm, 2, 384001, 1536004, 4, 16}, false},
        {"byte rate 0", {kWaveFormatPcm, 2, 44100, 0, 4, 16}, false},
        {"24 bits", {kWaveFormatPcm, 2, 44100, 264600, 6, 24}, false},
        {"not PCM", {0x55, 2, 44100, 16000, 1, 0}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(playablePcm(c.format), c.playable) << c.what;
    }
    const uint8_t bytes[16] = {1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0, 4, 0, 16, 0};
    WaveFormat read;
    ASSERT_TRUE(readWaveFormat(bytes, 16, read));
    EXPECT_EQ(read.sampleRate, 44100u);
    EXPECT_EQ(read.bytesPerSecond, 176400u);
    EXPECT_TRUE(playablePcm(read));
    EXPECT_FALSE(readWaveFormat(bytes, 15, read));
}

// A WAV file's first bytes: RIFF header, then the chunks given as id and payload.
std::vector<uint8_t>
riffWave(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& chunks) {
    std::vector<uint8_t> bytes = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    for (const auto& chunk : chunks) {
        bytes.insert(bytes.end(), chunk.first.begin(), chunk.first.end());
        const size_t at = bytes.size();
        bytes.resize(at + 4);
        put32(bytes, at, uint32_t(chunk.second.size()));
        bytes.insert(bytes.end(), chunk.second.begin(), chunk.second.end());
        if (chunk.second.size() & 1) {
            bytes.push_back(0);
        }
    }
    return bytes;
}

const std::vector<uint8_t> kStereo16 = {1,    0,    2, 0, 0x44, 0xAC, 0,  0,
                                        0x10, 0xB1, 2, 0, 4,    0,    16, 0};

TEST(WavFile, FindsTheFormatAndTheDataAmongTheFirstBytes) {
    std::vector<uint8_t> noChannels = kStereo16;
    noChannels[2] = 0;
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        WavFileCheck check;
    } cases[] = {
        {"format then data", riffWave({{"fmt ", kStereo16}, {"data", {1, 2, 3, 4}}}),
         WavFileCheck::Playable},
        {"a list chunk of odd size first", riffWave({{"LIST", {1, 2, 3}}, {"fmt ", kStereo16}}),
         WavFileCheck::Playable},
        {"format of no channels", riffWave({{"fmt ", noChannels}}), WavFileCheck::Unplayable},
        {"format chunk too short", riffWave({{"fmt ", {1, 0, 2, 0}}}), WavFileCheck::Unplayable},
        {"no format chunk", riffWave({{"data", {1, 2}}}), WavFileCheck::Unplayable},
        {"an AVI file", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '}, WavFileCheck::NotWav},
        {"eleven bytes", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V'}, WavFileCheck::NotWav},
    };
    for (const auto& c : cases) {
        WavFile wav;
        EXPECT_EQ(int(readWavFile(c.bytes.data(), c.bytes.size(), wav)), int(c.check)) << c.what;
    }

    // A format chunk whose size runs past the bytes looked at, and a chunk size that would wrap
    // the offset: the walk stops at the end of the bytes.
    std::vector<uint8_t> cut = riffWave({{"fmt ", kStereo16}});
    cut.resize(cut.size() - 1);
    WavFile wav;
    EXPECT_EQ(int(readWavFile(cut.data(), cut.size(), wav)), int(WavFileCheck::Unplayable));
    std::vector<uint8_t> wrap = riffWave({{"JUNK", {}}, {"fmt ", kStereo16}});
    put32(wrap, 16, 0xFFFFFFFFu);
    EXPECT_EQ(int(readWavFile(wrap.data(), wrap.size(), wav)), int(WavFileCheck::Unplayable));
}

TEST(WavFile, CountsOnlyTheSampleFramesTheFileHolds) {
    std::vector<uint8_t> bytes =
        riffWave({{"fmt ", kStereo16}, {"data", std::vector<uint8_t>(40)}});
    WavFile wav;
    ASSERT_EQ(int(readWavFile(bytes.data(), bytes.size(), wav)), int(WavFileCheck::Playable));
    ASSERT_TRUE(wav.hasData);
    EXPECT_EQ(wav.dataOffset, 12u + 8 + 16 + 8);
    EXPECT_EQ(wavSampleFrames(wav, bytes.size()), 10u);
    EXPECT_EQ(wavSampleFrames(wav, bytes.size() - 7), 8u) << "a file cut short";
    put32(bytes, 12 + 8 + 16 + 4, 0x7FFFFFF0u);
    ASSERT_EQ(int(readWavFile(bytes.data(), bytes.size(), wav)), int(WavFileCheck::Playable));
    EXPECT_EQ(wavSampleFrames(wav, bytes.size()), 10u) << "a data size past the end of the file";
    EXPECT_EQ(wavSampleFrames(wav, 10), 0u);
}

// A RIFF AVI file cut inside its header list: the header list's end as its size says lies past
// the file's end. Whatever else the bytes are, the readers judge.
TEST(AviHeader, IsCutWhenTheFileEndsInsideItsHeaderList) {
    // "RIFF" size "AVI " "LIST" 200 "hdrl" ...: the header list ends at byte 220.
    std::vector<uint8_t> bytes(64, 0);
    memcpy(bytes.data(), "RIFF", 4);
    put32(bytes, 4, 10000);
    memcpy(bytes.data() + 8, "AVI ", 4);
    memcpy(bytes.data() + 12, "LIST", 4);
    put32(bytes, 16, 200);
    memcpy(bytes.data() + 20, "hdrl", 4);
    struct Case {
        const char* name;
        size_t size;
        uint64_t fileBytes;
        bool cut;
    };
    const Case cases[] = {
        {"whole header list and more", 64, 10008, false},
        {"ends with the header list", 64, 220, false},
        {"ends one byte inside it", 64, 219, true},
        {"ends just after the RIFF header", 12, 12, true},
        {"ends inside the list's own header", 20, 20, true},
        {"too few bytes read to tell", 16, 10008, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.cut, aviHeaderCut(bytes.data(), c.size, c.fileBytes)) << c.name;
    }
    std::vector<uint8_t> wave = bytes;
    memcpy(wave.data() + 8, "WAVE", 4);
    EXPECT_FALSE(aviHeaderCut(wave.data(), 64, 30)) << "not an AVI file";
    std::vector<uint8_t> other = bytes;
    memcpy(other.data() + 12, "JUNK", 4);
    EXPECT_FALSE(aviHeaderCut(other.data(), 64, 30)) << "no header list first: for the readers";
    EXPECT_FALSE(aviHeaderCut(nullptr, 0, 0));
}

} // namespace
} // namespace standin
