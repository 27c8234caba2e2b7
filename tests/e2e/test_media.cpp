#include "test_media.h"

#include "riff_file.h"
#include "tone.h"
#include "avi_writer.h"

#include <windows.h>

#include <cstdio>
#include <vector>

namespace e2e {
namespace {

constexpr int kFps = 25;
constexpr uint32_t kAvifHasIndex = 0x10;
constexpr uint32_t kAvifIsInterleaved = 0x100;
constexpr uint32_t kAviifKeyframe = 0x10;

// Red rises and blue falls with the frame; green tells the quadrant and the clip apart.
constexpr int kRedBase = 20;
constexpr int kBlueBase = 235;
constexpr int kFrameStep = 3;
constexpr int kGreenBase = 20;
constexpr int kQuadrantStep = 55;
constexpr int kClipStep = 8;

struct IndexEntry {
    char id[4];
    uint32_t offset;
    uint32_t size;
};

uint32_t rowBytes(int width) {
    return (uint32_t(width) * 3 + 3) & ~3u;
}

// Bottom-up 24-bit rows, as an uncompressed AVI stores them.
void framePixels(const ClipSpec& spec, int frame, std::vector<uint8_t>& out) {
    const uint32_t stride = rowBytes(spec.width);
    out.assign(size_t(stride) * size_t(spec.height), 0);
    for (int row = 0; row < spec.height; ++row) {
        const int y = spec.height - 1 - row;
        for (int x = 0; x < spec.width; ++x) {
            const int quadrant = (y < spec.height / 2 ? 0 : 2) + (x < spec.width / 2 ? 0 : 1);
            const Rgb c = quadrantColour(spec.clip, frame, quadrant);
            uint8_t* p = &out[size_t(row) * stride + size_t(x) * 3];
            p[0] = uint8_t(c.b);
            p[1] = uint8_t(c.g);
            p[2] = uint8_t(c.r);
        }
    }
}

void streamHeader(mediagen::RiffFile& f, const char* type, const char* handler, uint32_t scale,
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
    f.u32(0); // priority, language
    f.u32(0); // initial frames
    f.u32(scale);
    f.u32(rate);
    f.u32(0); // start
    f.u32(length);
    f.u32(bufferSize);
    f.u32(0xFFFFFFFFu); // default quality
    f.u32(sampleSize);
    f.u16(0);
    f.u16(0);
    f.u16(uint16_t(width));
    f.u16(uint16_t(height));
    f.end();
}

std::string makeFolder() {
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    const std::string folder =
        std::string(temp) + "qarnvod-e2e-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

std::string writeOnce(const std::string& path, const ClipSpec& spec) {
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        writeQuadrantAvi(path, spec);
    }
    return path;
}

} // namespace

Rgb quadrantColour(int clip, int frame, int quadrant) {
    return {kRedBase + kFrameStep * frame, kGreenBase + kQuadrantStep * quadrant + kClipStep * clip,
            kBlueBase - kFrameStep * frame};
}

FrameId identifyColour(const Rgb& c) {
    const int rise = c.r - kRedBase;
    const int green = c.g - kGreenBase;
    if (rise < 0 || rise % kFrameStep != 0 || green < 0) {
        return {};
    }
    const int frame = rise / kFrameStep;
    const int quadrant = green / kQuadrantStep;
    const int clipPart = green % kQuadrantStep;
    if (frame >= kMaxFrames || quadrant >= kQuadrants || clipPart % kClipStep != 0 ||
        clipPart / kClipStep >= kMaxClips || c.b != kBlueBase - kFrameStep * frame) {
        return {};
    }
    return {clipPart / kClipStep, frame, quadrant};
}

bool writeQuadrantAvi(const std::string& path, const ClipSpec& spec) {
    if (spec.frames > kMaxFrames || spec.clip >= kMaxClips) {
        return false;
    }
    mediagen::RiffFile f(path);
    if (!f.ok()) {
        return false;
    }
    const uint32_t imageBytes = rowBytes(spec.width) * uint32_t(spec.height);
    const uint32_t block = mediagen::kToneChannels * 2;
    const uint32_t soundBytesPerSec = mediagen::kToneRate * block;
    const uint32_t soundFrames = uint32_t(int64_t(spec.frames) * mediagen::kToneRate / kFps);

    f.beginList("RIFF", "AVI ");
    f.beginList("LIST", "hdrl");
    f.beginChunk("avih");
    f.u32(1000000 / kFps);
    f.u32(imageBytes * kFps + (spec.sound ? soundBytesPerSec : 0));
    f.u32(0);
    f.u32(kAvifHasIndex | kAvifIsInterleaved);
    f.u32(uint32_t(spec.frames));
    f.u32(0);
    f.u32(spec.sound ? 2 : 1);
    f.u32(imageBytes + 8);
    f.u32(uint32_t(spec.width));
    f.u32(uint32_t(spec.height));
    f.zeros(16);
    f.end();

    f.beginList("LIST", "strl");
    streamHeader(f, "vids", "DIB ", 1, kFps, uint32_t(spec.frames), imageBytes, 0, spec.width,
                 spec.height);
    f.beginChunk("strf");
    f.u32(40);
    f.u32(uint32_t(spec.width));
    f.u32(uint32_t(spec.height));
    f.u16(1);
    f.u16(24);
    f.u32(0); // BI_RGB
    f.u32(imageBytes);
    f.zeros(16);
    f.end();
    f.end();

    if (spec.sound) {
        f.beginList("LIST", "strl");
        streamHeader(f, "auds", nullptr, block, soundBytesPerSec, soundFrames,
                     (soundBytesPerSec / kFps + block) & ~(block - 1), block, 0, 0);
        f.beginChunk("strf");
        f.u16(1); // PCM
        f.u16(mediagen::kToneChannels);
        f.u32(mediagen::kToneRate);
        f.u32(soundBytesPerSec);
        f.u16(uint16_t(block));
        f.u16(16);
        f.end();
        f.end();
    }
    f.end(); // hdrl

    f.beginList("LIST", "movi");
    const uint32_t moviType = f.tell() - 4;
    std::vector<IndexEntry> index;
    std::vector<uint8_t> pixels;
    std::vector<int16_t> samples;
    int64_t soundWritten = 0;
    for (int i = 0; i < spec.frames && f.ok(); ++i) {
        framePixels(spec, i, pixels);
        index.push_back({{'0', '0', 'd', 'b'}, f.tell() - moviType, uint32_t(pixels.size())});
        f.beginChunk("00db");
        f.bytes(pixels.data(), pixels.size());
        f.end();
        if (spec.sound) {
            const int64_t until = int64_t(i + 1) * mediagen::kToneRate / kFps;
            samples.clear();
            mediagen::appendTone(soundWritten, int(until - soundWritten), samples);
            soundWritten = until;
            const uint32_t size = uint32_t(samples.size() * sizeof(int16_t));
            index.push_back({{'0', '1', 'w', 'b'}, f.tell() - moviType, size});
            f.beginChunk("01wb");
            f.bytes(samples.data(), size);
            f.end();
        }
    }
    f.end(); // movi

    f.beginChunk("idx1");
    for (const IndexEntry& e : index) {
        f.bytes(e.id, 4);
        f.u32(kAviifKeyframe);
        f.u32(e.offset);
        f.u32(e.size);
    }
    f.end();
    f.end(); // RIFF
    return f.ok();
}

const ClipSpec TestMedia::kLong = {0, 320, 240, 75, true};
const ClipSpec TestMedia::kShort = {1, 320, 240, 25, true};
const ClipSpec TestMedia::kSmall = {2, 160, 120, 25, false};
const ClipSpec TestMedia::kChapter = {3, 320, 240, 25, false};

std::string TestMedia::folder() {
    static const std::string path = makeFolder();
    return path;
}

std::string TestMedia::file(const char* name) {
    return folder() + "\\" + name;
}

std::string TestMedia::longClip() {
    return writeOnce(file("long.avi"), kLong);
}

std::string TestMedia::shortClip() {
    return writeOnce(file("short.avi"), kShort);
}

std::string TestMedia::smallClip() {
    return writeOnce(file("small.avi"), kSmall);
}

std::string TestMedia::tone() {
    const std::string path = file("tone.wav");
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        mediagen::writeToneWav(path, toneMs());
    }
    return path;
}

std::string TestMedia::disc() {
    const std::string discFolder = file("disc");
    const std::string text = discFolder + "\\disc.txt";
    if (GetFileAttributesA(text.c_str()) != INVALID_FILE_ATTRIBUTES) {
        return discFolder;
    }
    CreateDirectoryA(discFolder.c_str(), nullptr);
    for (const char* chapter : {"c1.avi", "c2.avi", "c3.avi"}) {
        writeQuadrantAvi(discFolder + "\\" + chapter, kChapter);
    }
    if (FILE* f = std::fopen(text.c_str(), "wb")) {
        std::fputs("disc End-to-end disc\r\n"
                   "title First title\r\n"
                   "chapter c1.avi\r\n"
                   "chapter c2.avi\r\n"
                   "title Second title\r\n"
                   "chapter c3.avi\r\n"
                   "audio Tone\r\n"
                   "subtitle English\r\n",
                   f);
        std::fclose(f);
    }
    return discFolder;
}

void TestMedia::removeAll() {
    const std::string root = folder();
    for (const std::string& dir : {root + "\\disc", root}) {
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((dir + "\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
                    DeleteFileA((dir + "\\" + found.cFileName).c_str());
                }
            } while (FindNextFileA(search, &found));
            FindClose(search);
        }
        RemoveDirectoryA(dir.c_str());
    }
}

} // namespace e2e
