// Media written for the run into a folder of the Windows temporary folder: AVI files whose
// frames are four flat coloured quadrants, a WAV tone and a small disc of the stand-in DVD
// navigator. The colours say which clip, frame and quadrant a pixel belongs to, so a pixel read
// back from the screen or a snapshot names the frame shown, whatever the scaling.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

namespace mediagen {
struct Encoding;
}

namespace e2e {

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const Rgb& o) const { return !(*this == o); }
};

// Quadrants of a frame: 0 top left, 1 top right, 2 bottom left, 3 bottom right.
constexpr int kQuadrants = 4;
constexpr int kMaxClips = 5;
constexpr int kMaxFrames = 75;

Rgb quadrantColour(int clip, int frame, int quadrant);

struct FrameId {
    int clip = -1;
    int frame = -1;
    int quadrant = -1;
    bool valid() const { return clip >= 0; }
};
// What quadrantColour produced the colour; invalid for any other colour.
FrameId identifyColour(const Rgb& colour);

struct ClipSpec {
    int clip;  // colour family, 0..kMaxClips-1
    int width; // 24-bit pictures
    int height;
    int frames; // at 25 per second, at most kMaxFrames
    bool sound; // a PCM track of the test tone
};

// Writes the AVI; false when the file could not be written.
bool writeQuadrantAvi(const std::string& path, const ClipSpec& spec);

// The files of the run, written on first use into one folder (Windows paths).
struct TestMedia {
    static const ClipSpec kLong;    // clip 0: 320 x 240, 3 s, with sound
    static const ClipSpec kShort;   // clip 1: 320 x 240, 1 s, with sound
    static const ClipSpec kSmall;   // clip 2: 160 x 120, 1 s, no sound
    static const ClipSpec kChapter; // clip 3: 320 x 240, 1 s, each chapter of the disc
    static std::string folder();
    static std::string longClip();
    static std::string shortClip();
    static std::string smallClip();
    static std::string tone(); // 2 s WAV
    static int toneMs() { return 2000; }
    // disc.txt: title 0 of two chapters, title 1 of one chapter, 1 s each.
    static std::string disc();
    static std::string file(const char* name); // a path in the folder for the test's own files
    // mediagen's coded clip (ffmpeg_media.h) in the encoding; empty when ffmpeg could not make it.
    static std::string encoded(const mediagen::Encoding& encoding);
    // Deletes the folder and everything in it.
    static void removeAll();
};

inline std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "rgb(" << c.r << ", " << c.g << ", " << c.b << ")";
}
inline std::ostream& operator<<(std::ostream& out, const FrameId& id) {
    if (!id.valid()) {
        return out << "(not a frame colour)";
    }
    return out << "clip " << id.clip << " frame " << id.frame << " quadrant " << id.quadrant;
}

} // namespace e2e
