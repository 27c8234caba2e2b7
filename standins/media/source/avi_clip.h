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

#include "media/source/media_source.h"

#include <windows.h>
#include <vfw.h>

#include <cstdint>
#include <vector>

namespace standin {

enum class AviOpen {
    Opened,
    NotMine, // not a file avifil32 reads, or one it has no decoder for: another reader may
    Refused, // headers that do not hold: no reader should try
};

class AviClip final : public MediaSource {
  public:
    enum class StreamCheck { Absent, Usable, Undecodable, Broken };

    AviClip() = default;
    ~AviClip() override;
    AviClip(const AviClip&) = delete;
    AviClip& operator=(const AviClip&) = delete;

    // Opened with a decodable video stream or, without video, a PCM audio stream.
    AviOpen open(const char* path);
    void close();

    bool hasVideo() const override { return frames_ != nullptr; }
    bool hasAudio() const override { return audio_ != nullptr; }
    int width() const override { return width_; }
    int height() const override { return height_; }
    int64_t lengthMs() const override { return lengthMs_; }
    int framePeriodMs() const override { return framePeriodMs_; }

    std::shared_ptr<const VideoFrame> nextFrame() override;
    // Every frame can be shown: playback goes on from ms itself.
    int64_t seek(int64_t ms) override;

    int audioRate() const override { return audioRate_; }
    int readAudio(int64_t first, int count, std::vector<int16_t>& stereo) override;

    // The frame showing at a time into the clip, clamped to the clip's frames.
    int64_t frameIndexAt(int64_t ms) const;
    // The decoded frame as a packed DIB, owned by avifil32 until the next call; null when it
    // cannot be decoded or does not hold what its header claims.
    const uint8_t* frame(int64_t index, DibParts& parts);

  private:
    StreamCheck openVideo();
    StreamCheck openAudio();

    bool initialised_ = false;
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
    int64_t nextIndex_ = 0; // of the frame nextFrame hands out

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
