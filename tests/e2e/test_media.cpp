/*
 * Generates the run's media on demand and defines the colour code that ties a pixel to its clip,
 * frame and quadrant. quadrantColour and identifyColour are inverses built on the same constants,
 * so a change to one of these must keep the ranges separable. The TestMedia getters create a file
 * when it is absent and otherwise return the existing path. They share one folder per process,
 * which removeAll empties and deletes at the end.
 */
#include "test_media.h"

#include "avi_writer.h"
#include "ffmpeg_media.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>

namespace e2e {
namespace {

constexpr int kFps = 25;

// Red rises and blue falls with the frame; green tells the quadrant and the clip apart.
constexpr int kRedBase = 20;
constexpr int kBlueBase = 235;
// The last frame, 74, gives red 20 + 222 = 242 and blue 235 - 222 = 13, so both stay within a
// byte.
constexpr int kFrameStep = 3;
constexpr int kGreenBase = 20;
constexpr int kQuadrantStep = 55;
// Clips add at most 4 * 8 = 32, less than a quadrant step of 55, so the two parts of green never
// overlap; the highest green is 20 + 165 + 32 = 217.
constexpr int kClipStep = 8;

// Bottom-up 24-bit rows, as an uncompressed AVI stores them.
void paintQuadrants(const ClipSpec& spec, int frame, uint8_t* rows, uint32_t stride) {
    for (int row = 0; row < spec.height; ++row) {
        // Memory row 0 is the bottom line: at height 240 it is y = 239, in quadrants 2 and 3.
        const int y = spec.height - 1 - row;
        for (int x = 0; x < spec.width; ++x) {
            const int quadrant = (y < spec.height / 2 ? 0 : 2) + (x < spec.width / 2 ? 0 : 1);
            const Rgb c = quadrantColour(spec.clip, frame, quadrant);
            // Pixels are stored blue, green, red, and stride may exceed width * 3 because of row
            // padding.
            uint8_t* p = rows + size_t(row) * stride + size_t(x) * 3;
            p[0] = uint8_t(c.b);
            p[1] = uint8_t(c.g);
            p[2] = uint8_t(c.r);
        }
    }
}

std::string makeFolder() {
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    // The process id keeps runs that overlap in time apart.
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
    // Clip 2, frame 10, quadrant 3 gives red 50, green 20 + 165 + 16 = 201 and blue 205.
    return {kRedBase + kFrameStep * frame, kGreenBase + kQuadrantStep * quadrant + kClipStep * clip,
            kBlueBase - kFrameStep * frame};
}

FrameId identifyColour(const Rgb& c) {
    const int rise = c.r - kRedBase;
    const int green = c.g - kGreenBase;
    // Negatives must go before the divisions: a green of -8 would otherwise pass as quadrant 0,
    // clip -1.
    if (rise < 0 || rise % kFrameStep != 0 || green < 0) {
        return {};
    }
    const int frame = rise / kFrameStep;
    const int quadrant = green / kQuadrantStep;
    const int clipPart = green % kQuadrantStep;
    // Matching is exact. Blue repeats the frame that red gave, so a blended or altered colour is
    // rejected unless both agree: red 50 needs blue 205.
    if (frame >= kMaxFrames || quadrant >= kQuadrants || clipPart % kClipStep != 0 ||
        clipPart / kClipStep >= kMaxClips || c.b != kBlueBase - kFrameStep * frame) {
        return {};
    }
    return {clipPart / kClipStep, frame, quadrant};
}

bool writeQuadrantAvi(const std::string& path, const ClipSpec& spec) {
    // Beyond these limits identifyColour would reject the colours painted.
    if (spec.frames > kMaxFrames || spec.clip >= kMaxClips) {
        return false;
    }
    mediagen::AviSpec avi;
    avi.width = spec.width;
    avi.height = spec.height;
    avi.bitsPerPixel = 24;
    avi.fps = kFps;
    avi.frames = spec.frames;
    avi.audio = spec.sound;
    return mediagen::writeAvi(path, avi, [&spec](int frame, uint8_t* rows, uint32_t stride) {
        paintQuadrants(spec, frame, rows, stride);
    });
}

const ClipSpec TestMedia::kLong = {0, 320, 240, 75, true};
const ClipSpec TestMedia::kShort = {1, 320, 240, 25, true};
const ClipSpec TestMedia::kSmall = {2, 160, 120, 25, false};
const ClipSpec TestMedia::kChapter = {3, 320, 240, 25, false};

std::string TestMedia::folder() {
    // Created once per process; after removeAll the same path is returned without making the
    // folder again, so removeAll belongs last.
    static const std::string path = makeFolder();
    return path;
}

std::string TestMedia::file(const char* name) {
    return folder() + "\\" + name;
}

std::string TestMedia::encoded(const mediagen::Encoding& encoding) {
    return mediagen::encodedCodedClip(folder(), encoding);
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
    // disc.txt is written after the chapters, so its presence marks a disc whose files have all
    // been attempted.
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
    // The subfolder goes first, because RemoveDirectoryA removes only empty folders.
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
