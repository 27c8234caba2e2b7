#include "flawed_media.h"

#include "avi_writer.h"
#include "riff_file.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace mediagen {
namespace {

// Offsets inside the data of the chunks patched below.
constexpr size_t kStrhScale = 20;
constexpr size_t kStrhRate = 24;
constexpr size_t kStrhLength = 32;
constexpr size_t kBiSize = 0;
constexpr size_t kBiWidth = 4;
constexpr size_t kBiHeight = 8;
constexpr size_t kBiClrUsed = 32;

bool readFile(const std::string& path, std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        return false;
    }
    bytes.clear();
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return std::fclose(f) == 0;
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes, size_t count) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, count, f) == count;
    return std::fclose(f) == 0 && ok;
}

// Offset of the data of the first chunk with this code; 0 when there is none.
size_t chunkData(const std::vector<uint8_t>& bytes, const char* code) {
    for (size_t i = 0; i + 8 <= bytes.size(); ++i) {
        if (std::memcmp(&bytes[i], code, 4) == 0) {
            return i + 8;
        }
    }
    return 0;
}

void put32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + size_t(i)] = uint8_t(v >> (8 * i));
    }
}

AviSpec goodSpec(int bits) {
    AviSpec spec;
    spec.width = 64;
    spec.height = 48;
    spec.bitsPerPixel = bits;
    spec.frames = 10;
    spec.label = "FLAW";
    return spec;
}

} // namespace

bool writeFlawedAvi(const std::string& path, AviFlaw flaw) {
    const int bits = flaw == AviFlaw::HugeColourCount ? 8 : 24;
    std::vector<uint8_t> bytes;
    if (!writeTestAvi(path, goodSpec(bits)) || !readFile(path, bytes)) {
        return false;
    }
    const size_t strh = chunkData(bytes, "strh");
    const size_t strf = chunkData(bytes, "strf");
    if (strh == 0 || strf == 0) {
        return false;
    }
    size_t keep = bytes.size();
    switch (flaw) {
    case AviFlaw::None:
        break;
    case AviFlaw::ShortFrames:
        put32(bytes, strf + kBiWidth, 640);
        put32(bytes, strf + kBiHeight, 480);
        break;
    case AviFlaw::HugeSize:
        put32(bytes, strf + kBiWidth, 100000);
        put32(bytes, strf + kBiHeight, 100000);
        break;
    case AviFlaw::ZeroSize:
        put32(bytes, strf + kBiWidth, 0);
        put32(bytes, strf + kBiHeight, 0);
        break;
    case AviFlaw::LowestHeight:
        put32(bytes, strf + kBiHeight, 0x80000000u);
        break;
    case AviFlaw::WrappedHeaderSize:
        put32(bytes, strf + kBiSize, 0xFFFFFF00u);
        break;
    case AviFlaw::HugeColourCount:
        put32(bytes, strf + kBiClrUsed, 0x40000001u);
        break;
    case AviFlaw::ZeroScale:
        put32(bytes, strh + kStrhScale, 0);
        break;
    case AviFlaw::ZeroRate:
        put32(bytes, strh + kStrhRate, 0);
        break;
    case AviFlaw::HugeLength:
        put32(bytes, strh + kStrhLength, 0xFFFFFFFFu);
        break;
    case AviFlaw::CutInFrames:
        keep = chunkData(bytes, "movi") + (bytes.size() - chunkData(bytes, "movi")) / 2;
        break;
    case AviFlaw::CutInHeader:
        keep = strf + 20;
        break;
    }
    return writeFile(path, bytes, keep);
}

bool writeWavWithFields(const std::string& path, const WavFields& fields) {
    RiffFile f(path);
    if (!f.ok()) {
        return false;
    }
    f.beginList("RIFF", "WAVE");
    f.beginChunk("fmt ");
    f.u16(fields.formatTag);
    f.u16(fields.channels);
    f.u32(fields.sampleRate);
    f.u32(fields.bytesPerSecond);
    f.u16(fields.blockAlign);
    f.u16(fields.bitsPerSample);
    f.end();
    f.fourcc("data");
    const uint32_t sizeAt = f.tell();
    f.u32(fields.dataBytes);
    std::vector<uint8_t> ramp(fields.dataBytes);
    for (size_t i = 0; i < ramp.size(); ++i) {
        ramp[i] = uint8_t(i);
    }
    f.bytes(ramp.data(), ramp.size());
    if (fields.declaredDataBytes != 0) {
        f.patchU32(sizeAt, fields.declaredDataBytes);
    }
    if (ramp.size() & 1) {
        f.zeros(1);
    }
    f.end();
    return f.ok();
}

} // namespace mediagen
