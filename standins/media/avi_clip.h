// One media file read through Video for Windows (avifil32): its first video stream as packed
// DIBs and its first PCM audio stream as 16-bit stereo. Also reads plain WAV files, which
// avifil32 opens as a file with one audio stream.
//
// Every header field that sizes a copy is checked before it is used: a frame is handed out only
// when its header, colour table and pixels lie inside what avifil32 read, and a stream whose
// time scale or rate is 0 or whose sound format the sound path cannot take is refused.
//
// avifil32 objects are used by the thread that opened them only: the player's worker thread.
#pragma once

#include "dib_layout.h"

#include <windows.h>
#include <vfw.h>

#include <cstdint>
#include <vector>

namespace standin {

// A decoded frame: a packed DIB whose parts passed checkPackedDib.
struct Picture {
    const uint8_t* dib = nullptr;
    DibParts parts;
};

class AviClip {
  public:
    AviClip() = default;
    ~AviClip();
    AviClip(const AviClip&) = delete;
    AviClip& operator=(const AviClip&) = delete;

    // False when the file cannot be read, has neither a decodable video stream nor a PCM audio
    // stream, or has a video stream no decoder here understands or whose headers do not hold.
    bool open(const char* path);
    void close();

    bool hasVideo() const { return frames_ != nullptr; }
    bool hasAudio() const { return audio_ != nullptr; }
    int width() const { return width_; }
    int height() const { return height_; }
    int64_t lengthMs() const { return lengthMs_; }
    // Milliseconds of one video frame (40 at 25 fps); 40 without video.
    int framePeriodMs() const { return framePeriodMs_; }

    // The frame showing at a time into the clip, clamped to the clip's frames.
    int64_t frameIndexAt(int64_t ms) const;
    // The decoded frame, owned by avifil32 until the next call; false when it cannot be decoded
    // or does not hold what its header claims.
    bool frame(int64_t index, Picture& picture);

    int audioRate() const { return audioRate_; }
    int64_t audioFrameAt(int64_t ms) const { return ms * audioRate_ / 1000; }
    // Reads sample frames [first, first + count) as interleaved 16-bit stereo; returns how many
    // frames were read (fewer at the end of the stream).
    int readAudio(int64_t first, int count, std::vector<int16_t>& stereo);

  private:
    bool openVideo();
    bool openAudio();

    PAVIFILE file_ = nullptr;
    PAVISTREAM video_ = nullptr;
    PGETFRAME frames_ = nullptr;
    AVISTREAMINFOA videoInfo_{};
    uint32_t videoFrames_ = 0; // what the file holds, whatever the header says
    // avifil32 hands out the stream's own format with the frame's bytes behind it, or a
    // decoder's picture.
    bool passThrough_ = false;
    uint64_t formatBytes_ = 0;
    int width_ = 0;
    int height_ = 0;
    int framePeriodMs_ = 40;

    PAVISTREAM audio_ = nullptr;
    AVISTREAMINFOA audioInfo_{};
    uint32_t audioFrames_ = 0; // sample frames
    int audioRate_ = 0;
    int audioChannels_ = 0;
    int audioBits_ = 0;
    int audioBlock_ = 0;
    std::vector<uint8_t> audioBuffer_;

    int64_t lengthMs_ = 0;
};

} // namespace standin
