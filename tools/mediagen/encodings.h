// The formats users bring, as ffmpeg (the Debian package) writes them: the test media of the
// engine's second reader, for the tests, the benchmark and the demo.
#pragma once

#include <vector>

namespace mediagen {

struct Encoding {
    const char* name;      // for messages
    const char* extension; // of the file written
    const char* options;   // ffmpeg's output options
    bool video;
    bool audio;
};

// The clip every encoding is made from: coded frames (coded_frame.h) with the test tone.
constexpr int kCodedClipWidth = 320;
constexpr int kCodedClipHeight = 240;
constexpr int kCodedClipFrames = 75;
constexpr int kCodedClipFps = 25;

// MPEG-1 and MPEG-2 program streams, H.264/AAC MP4, MJPEG and MPEG-4/MP3 AVI, MP3, H.264/AAC
// MPEG-TS, I420 AVI, VP8/Vorbis WebM: small (the I420 one 9 MB) and the same on every run.
const std::vector<Encoding>& encodings();

// One thread and bit-exact output: the same bytes on every run.
constexpr const char* kFfmpegSameEveryRun = "-threads 1 -bitexact -fflags +bitexact";

} // namespace mediagen
