// Test media in the formats users bring, made by ffmpeg (the Debian package) from an uncompressed
// AVI at test time. For programs running under Wine, which starts Linux programs like its own.
#pragma once

#include <string>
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

// MPEG-1 and MPEG-2 program streams, H.264/AAC MP4, MJPEG and MPEG-4/MP3 AVI, MP3: small and
// the same on every run.
const std::vector<Encoding>& encodings();

// Encodes source (a Windows path) into target with ffmpeg; false when there is no ffmpeg, it
// fails or it takes longer than a minute.
bool encodeWithFfmpeg(const std::string& source, const std::string& target,
                      const Encoding& encoding);

// ffmpeg's own moving test picture (testsrc2) and a 440 Hz tone, for benchmarks of any size.
bool encodeTestSource(int width, int height, int seconds, const std::string& target,
                      const Encoding& encoding);

// The coded clip in the encoding, in folder (Windows paths): written on first use, with the
// uncompressed source "coded.avi" beside it, as "encoded-<index><extension>". Empty when it
// could not be made.
std::string encodedCodedClip(const std::string& folder, const Encoding& encoding);

// The names encodedCodedClip writes into its folder.
std::vector<std::string> encodedCodedClipFiles();

} // namespace mediagen
