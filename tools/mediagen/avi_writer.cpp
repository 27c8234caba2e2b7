#include "avi_writer.h"

#include "riff_file.h"
#include "test_pattern.h"
#include "tone.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace mediagen {
namespace {

constexpr uint32_t kAvifHasIndex = 0x10;
constexpr uint32_t kAvifIsInterleaved = 0x100;
constexpr uint32_t kAviifKeyframe = 0x10;
constexpr uint16_t kWaveFormatPcm = 1;

struct IndexEntry {
    char id[4];
    uint32_t flags;
    uint32_t offset; // from the "movi" form type
    uint32_t size;
};

uint32_t rowStride(int width, int bits) {
    return (uint32_t(width) * uint32_t(bits) / 8 + 3) & ~3u;
}

void writeBitmapInfo(RiffFile& f, const AviSpec& spec, uint32_t imageBytes) {
    const bool paletted = spec.bitsPerPixel == 8;
    f.u32(40);
    f.u32(uint32_t(spec.width));
    f.u32(uint32_t(spec.height)); // positive: bottom-up rows
    f.u16(1);
    f.u16(uint16_t(spec.bitsPerPixel));
    f.u32(0); // BI_RGB
    f.u32(imageBytes);
    f.u32(0);
    f.u32(0);
    f.u32(paletted ? uint32_t(spec.palette.size()) : 0);
    f.u32(0);
    if (paletted) {
        for (const Rgb& c : spec.palette) {
            const uint8_t quad[4] = {c.b, c.g, c.r, 0};
            f.bytes(quad, 4);
        }
    }
}

void writeStreamHeader(RiffFile& f, const char* type, const char* handler, uint32_t scale,
                       uint32_t rate, uint32_t length, uint32_t bufferSize, uint32_t sampleSize,
                       int width, int height) {
    f.beginChunk("strh");
    f.fourcc(type);
    if (handler != nullptr) {
        f.fourcc(handler);
    } else {
        f.u32(0);
    }
    f.u32(0); // flags
    f.u16(0); // priority
    f.u16(0); // language
    f.u32(0); // initial frames
    f.u32(scale);
    f.u32(rate);
    f.u32(0); // start
    f.u32(length);
    f.u32(bufferSize);
    f.u32(0xFFFFFFFFu); // quality: default
    f.u32(sampleSize);
    f.u16(0);
    f.u16(0);
    f.u16(uint16_t(width));
    f.u16(uint16_t(height));
    f.end();
}

void writePcmFormat(RiffFile& f) {
    f.u16(kWaveFormatPcm);
    f.u16(kToneChannels);
    f.u32(kToneRate);
    f.u32(kToneRate * kToneChannels * 2);
    f.u16(kToneChannels * 2);
    f.u16(16);
}

// The test pattern drawn as indices, stored as they are (8-bit) or looked up (24-bit).
void paintTestPattern(const AviSpec& spec, IndexedImage& image, int frame, uint8_t* rows,
                      uint32_t stride) {
    drawTestPattern(image, PatternFrame{frame, spec.frames, spec.fps, spec.label});
    const std::vector<Rgb>& palette = testPalette();
    for (int y = 0; y < image.height; ++y) {
        // The drawing runs top-down, the rows bottom-up.
        const uint8_t* src = &image.pixels[size_t(image.height - 1 - y) * size_t(image.width)];
        uint8_t* dst = rows + size_t(y) * stride;
        if (spec.bitsPerPixel == 8) {
            std::memcpy(dst, src, size_t(image.width));
        } else {
            for (int x = 0; x < image.width; ++x) {
                const Rgb& c = palette[src[x]];
                dst[3 * x] = c.b;
                dst[3 * x + 1] = c.g;
                dst[3 * x + 2] = c.r;
            }
        }
    }
}

} // namespace

bool writeAvi(const std::string& path, const AviSpec& spec, const FramePainter& paint) {
    const bool paletteFits = spec.bitsPerPixel == 8
                                 ? !spec.palette.empty() && spec.palette.size() <= 256
                                 : spec.bitsPerPixel == 24;
    if (!paletteFits) {
        return false;
    }
    RiffFile f(path);
    if (!f.ok()) {
        return false;
    }
    const uint32_t imageBytes = rowStride(spec.width, spec.bitsPerPixel) * uint32_t(spec.height);
    const uint32_t blockAlign = kToneChannels * 2;
    const uint32_t audioBytesPerSec = kToneRate * blockAlign;
    const int64_t totalSamples = int64_t(spec.frames) * kToneRate / spec.fps;
    const uint32_t audioChunkMax = uint32_t((kToneRate + spec.fps - 1) / spec.fps) * blockAlign;
    const uint32_t streams = spec.audio ? 2 : 1;

    f.beginList("RIFF", "AVI ");
    f.beginList("LIST", "hdrl");
    f.beginChunk("avih");
    f.u32(uint32_t(1000000 / spec.fps));
    f.u32(imageBytes * uint32_t(spec.fps) + (spec.audio ? audioBytesPerSec : 0));
    f.u32(0);
    f.u32(kAvifHasIndex | kAvifIsInterleaved);
    f.u32(uint32_t(spec.frames));
    f.u32(0);
    f.u32(streams);
    f.u32(imageBytes + 8);
    f.u32(uint32_t(spec.width));
    f.u32(uint32_t(spec.height));
    f.zeros(16);
    f.end();

    f.beginList("LIST", "strl");
    writeStreamHeader(f, "vids", "DIB ", 1, uint32_t(spec.fps), uint32_t(spec.frames), imageBytes,
                      0, spec.width, spec.height);
    f.beginChunk("strf");
    writeBitmapInfo(f, spec, imageBytes);
    f.end();
    f.end();

    if (spec.audio) {
        f.beginList("LIST", "strl");
        writeStreamHeader(f, "auds", nullptr, blockAlign, audioBytesPerSec, uint32_t(totalSamples),
                          audioChunkMax, blockAlign, 0, 0);
        f.beginChunk("strf");
        writePcmFormat(f);
        f.end();
        f.end();
    }
    f.end(); // hdrl

    f.beginList("LIST", "movi");
    const uint32_t moviType = f.tell() - 4;
    std::vector<IndexEntry> index;
    const uint32_t stride = rowStride(spec.width, spec.bitsPerPixel);
    std::vector<uint8_t> pixels(imageBytes);
    std::vector<int16_t> samples;
    int64_t samplesWritten = 0;
    for (int i = 0; i < spec.frames && f.ok(); ++i) {
        std::fill(pixels.begin(), pixels.end(), uint8_t(0));
        paint(i, pixels.data(), stride);
        index.push_back(
            {{'0', '0', 'd', 'b'}, kAviifKeyframe, f.tell() - moviType, uint32_t(pixels.size())});
        f.beginChunk("00db");
        f.bytes(pixels.data(), pixels.size());
        f.end();
        if (spec.audio) {
            const int64_t until = int64_t(i + 1) * kToneRate / spec.fps;
            samples.clear();
            appendTone(samplesWritten, int(until - samplesWritten), samples);
            samplesWritten = until;
            const uint32_t size = uint32_t(samples.size() * sizeof(int16_t));
            index.push_back({{'0', '1', 'w', 'b'}, kAviifKeyframe, f.tell() - moviType, size});
            f.beginChunk("01wb");
            f.bytes(samples.data(), size);
            f.end();
        }
    }
    f.end(); // movi

    f.beginChunk("idx1");
    for (const IndexEntry& e : index) {
        f.bytes(e.id, 4);
        f.u32(e.flags);
        f.u32(e.offset);
        f.u32(e.size);
    }
    f.end();
    f.end(); // RIFF
    return f.ok();
}

bool writeTestAvi(const std::string& path, const AviSpec& spec) {
    AviSpec withPalette = spec;
    if (spec.bitsPerPixel == 8) {
        withPalette.palette = testPalette();
    }
    IndexedImage image(spec.width, spec.height);
    return writeAvi(path, withPalette, [&](int frame, uint8_t* rows, uint32_t stride) {
        paintTestPattern(withPalette, image, frame, rows, stride);
    });
}

bool writeToneWav(const std::string& path, int milliseconds) {
    RiffFile f(path);
    if (!f.ok()) {
        return false;
    }
    std::vector<int16_t> samples;
    appendTone(0, int(int64_t(milliseconds) * kToneRate / 1000), samples);
    f.beginList("RIFF", "WAVE");
    f.beginChunk("fmt ");
    writePcmFormat(f);
    f.end();
    f.beginChunk("data");
    f.bytes(samples.data(), samples.size() * sizeof(int16_t));
    f.end();
    f.end();
    return f.ok();
}

} // namespace mediagen
