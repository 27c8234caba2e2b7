// The formats users bring, as ffmpeg (the Debian package) writes them: the test media of the
// engine's second reader, for the tests, the benchmark and the demo.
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

// MPEG-1 and MPEG-2 program streams, H.264/AAC MP4, MJPEG and MPEG-4/MP3 AVI, MP3, H.264/AAC
// MPEG-TS, I420 AVI, VP8/Vorbis WebM: small (the I420 one 9 MB) and the same on every run.
const std::vector<Encoding>& encodings();

// ffmpeg's output options for an HLS ladder of three variants of a 320 x 240 input with sound
// (its first 75 frames played loops + 1 times, seconds long in all): 160 x 120, 240 x 180 and
// 320 x 240 at a constant 100, 300 and 800 kbit/s (the middle one's pixels not quite square, as
// ffmpeg scales 16:9 pictures to 426 x 240 or 854 x 480), one-second segments written to segments
// (a pattern with %v for the variant and %d for the segment), variant playlists to the output
// (with %v), and master.m3u8 beside them.
std::string hlsLadderOptions(int loops, int seconds, const std::string& segments);

// One-second segments of H.264/AAC, each starting with a picture to start from.
constexpr const char* kHlsSegmented =
    "-c:v libx264 -preset veryfast -crf 18 -pix_fmt yuv420p -g 25 -c:a aac -b:a 128k -f hls "
    "-hls_time 1 -hls_playlist_type vod";

// One thread and bit-exact output: the same bytes on every run.
constexpr const char* kFfmpegSameEveryRun = "-threads 1 -bitexact -fflags +bitexact";

} // namespace mediagen
