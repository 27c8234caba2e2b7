// mediagen: writes the sample media the stand-in engine and DVD navigator play.
//
//   mediagen <output dir>              everything below
//   mediagen --disc-only <output dir>  only <output dir>/sample-disc (put it next to Nuvaro.dll)
//
// Nothing is downloaded: every picture and sound is computed here. The .mpg and .mp4 files are
// encoded from two of the AVI files by ffmpeg (the Debian package), when it is installed, and so
// is an HLS set of three variants (hls/master.m3u8).
#include "avi_writer.h"
#include "encodings.h"
#include "sample_disc.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace mediagen;

namespace {

struct Clip {
    const char* file;
    int width, height, bits, seconds;
    bool audio;
    const char* label;
};

// 1920 x 1080 is palettised to keep it at 2 MB a frame (about 200 MB for its 4 s).
const Clip kClips[] = {
    {"bars-320x240-24.avi", 320, 240, 24, 10, true, "320X240 24 BIT"},
    {"bars-320x240-8.avi", 320, 240, 8, 10, true, "320X240 8 BIT"},
    {"bars-320x240-24-mute.avi", 320, 240, 24, 2, false, "NO SOUND"},
    {"bars-720x576-24.avi", 720, 576, 24, 6, true, "720X576 24 BIT"},
    {"bars-1920x1080-8.avi", 1920, 1080, 8, 4, true, "1920X1080 8 BIT"},
};

// The formats users bring, made from the AVI files above (indexes into encodings()).
struct EncodedClip {
    const char* file;
    const char* source;
    size_t encoding;
};

const EncodedClip kEncodedClips[] = {
    {"bars-320x240.mpg", "bars-320x240-24.avi", 0}, // MPEG-1 program stream
    {"bars-720x576.mp4", "bars-720x576-24.avi", 2}, // H.264/AAC
};

bool writeText(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

// Wine shows the Unix root as drive Z:.
std::string windowsPath(const std::string& unixPath) {
    std::string out = "Z:";
    for (char c : unixPath) {
        out += c == '/' ? '\\' : c;
    }
    return out;
}

bool report(bool ok, const std::string& path) {
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", path.c_str());
    return ok;
}

bool writeDisc(const std::string& dir) {
    const std::string disc = dir + "/sample-disc";
    return report(writeSampleDisc(disc), disc);
}

// ffmpeg from PATH; false when it is missing or fails.
bool encode(const std::string& dir, const EncodedClip& clip) {
    const std::string command = "ffmpeg -v error -y -i '" + dir + "/" + clip.source + "' " +
                                encodings()[clip.encoding].options + " " + kFfmpegSameEveryRun +
                                " '" + dir + "/" + clip.file + "'";
    return std::system(command.c_str()) == 0;
}

// An HLS ladder of the 10-second 320 x 240 bars in hls/ (master.m3u8, three variants).
bool encodeHls(const std::string& dir) {
    const std::string hls = dir + "/hls";
    const std::string command = "mkdir -p '" + hls + "' && ffmpeg -v error -y -i '" + dir +
                                "/bars-320x240-24.avi' " +
                                hlsLadderOptions(0, 10, hls + "/v%v-%d.ts") + " " +
                                kFfmpegSameEveryRun + " '" + hls + "/v%v.m3u8'";
    return std::system(command.c_str()) == 0;
}

bool haveFfmpeg() {
    return std::system("command -v ffmpeg >/dev/null 2>&1") == 0;
}

bool writePlaylist(const std::string& dir, const std::vector<std::string>& encoded) {
    const std::string win = windowsPath(dir);
    // Plain paths and request-style entries, one per line.
    std::string text;
    text += win + "\\bars-320x240-24.avi\r\n";
    text += "vod/get?id=7&path=" + win + "\\bars-320x240-8.avi&u=3\r\n";
    text += win + "\\tone.wav\r\n";
    text += "vod/get?id=8&path=" + win + "\\bars-720x576-24.avi&u=3\r\n";
    text += win + "\\bars-1920x1080-8.avi\r\n";
    for (const std::string& file : encoded) {
        text += win + "\\" + file + "\r\n";
    }
    return report(writeText(dir + "/playlist.txt", text), dir + "/playlist.txt");
}

int usage() {
    std::fprintf(stderr, "usage: mediagen [--disc-only] <output dir>\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    bool discOnly = false;
    const char* dirArg = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--disc-only") == 0) {
            discOnly = true;
        } else if (dirArg == nullptr) {
            dirArg = argv[i];
        } else {
            return usage();
        }
    }
    if (dirArg == nullptr || !makeFolder(dirArg)) {
        return usage();
    }
    char resolved[PATH_MAX];
    if (realpath(dirArg, resolved) == nullptr) {
        return usage();
    }
    const std::string dir = resolved;

    bool ok = writeDisc(dir);
    if (!discOnly) {
        for (const Clip& c : kClips) {
            AviSpec spec;
            spec.width = c.width;
            spec.height = c.height;
            spec.bitsPerPixel = c.bits;
            spec.frames = c.seconds * spec.fps;
            spec.audio = c.audio;
            spec.label = c.label;
            ok = report(writeTestAvi(dir + "/" + c.file, spec), dir + "/" + c.file) && ok;
        }
        ok = report(writeToneWav(dir + "/tone.wav", 5000), dir + "/tone.wav") && ok;
        ok = report(writeText(dir + "/not-a-video.avi", "This is not a video file.\r\n"),
                    dir + "/not-a-video.avi") &&
             ok;
        std::vector<std::string> encoded;
        for (const EncodedClip& c : kEncodedClips) {
            if (!haveFfmpeg()) {
                std::printf("skipped %s/%s (no ffmpeg)\n", dir.c_str(), c.file);
                continue;
            }
            const bool written = report(encode(dir, c), dir + "/" + c.file);
            ok = written && ok;
            if (written) {
                encoded.push_back(c.file);
            }
        }
        if (haveFfmpeg()) {
            const bool written = report(encodeHls(dir), dir + "/hls/master.m3u8");
            ok = written && ok;
            if (written) {
                encoded.push_back("hls\\master.m3u8");
            }
        }
        ok = writePlaylist(dir, encoded) && ok;
    }
    return ok ? 0 : 1;
}
