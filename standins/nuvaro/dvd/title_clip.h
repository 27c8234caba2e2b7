// A DVD title as one clip of the navigator's player: its packs read by Media Foundation through
// a byte stream of their own (title_stream.h), with the audio stream chosen, and its
// sub-pictures drawn over the picture at their times (sub_picture_track.h).
//
// Choices come from the host's thread (selectAudio, selectSubtitle) and are read here, on the
// player's worker: the audio stream before each frame and each read of sound (another stream
// opens the title again where it is), the sub-picture stream whenever a frame is drawn (turned
// on, it is read from a little before there), so that a paused picture shows the change too.
//
// A disc may hold many titles; only the one playing and the one the sound reads ahead into
// keep their readers open (OpenTitles), the others open when playback reaches them. The frames
// handed out hold their reader, which closes when its last frame is let go.
#pragma once

#include "media/source/media_source.h"
#include "nuvaro/dvd/sub_picture_track.h"
#include "nuvaro/dvd/video_ts.h"

#include <atomic>
#include <memory>
#include <vector>

namespace standin {
class MfClip;
}

namespace nuvaro::dvd {

struct TitleChoices {
    std::atomic<int> audio{0};     // of the title's streams; one it does not have plays its first
    std::atomic<int> subtitle{-1}; // of the title's streams; -1 none
};

struct TitlePlayback {
    Title info;
    std::shared_ptr<ByteReader> bytes; // the title's cells (VideoTsDisc::titleBytes)
    std::vector<uint64_t> unitStarts;
};

class TitleClip;

// The titles of one disc with their readers open, the latest used first. Worker thread only.
class OpenTitles {
  public:
    void use(TitleClip* clip);
    void forget(TitleClip* clip);

  private:
    std::vector<TitleClip*> open_;
};

class TitleClip final : public standin::MediaSource {
  public:
    TitleClip(TitlePlayback title, std::shared_ptr<const TitleChoices> choices,
              std::shared_ptr<OpenTitles> open);
    ~TitleClip() override;
    TitleClip(const TitleClip&) = delete;
    TitleClip& operator=(const TitleClip&) = delete;

    // Opens the title's reader now; false when Media Foundation cannot read it.
    bool openReader();
    void closeReader();

    bool hasVideo() const override { return true; }
    bool hasAudio() const override { return !title_.info.audio.empty(); }
    int width() const override;
    int height() const override;
    int64_t lengthMs() const override { return title_.info.lengthMs; }
    int framePeriodMs() const override { return title_.info.fps == 30 ? 33 : 40; }

    std::shared_ptr<const standin::VideoFrame> nextFrame() override;
    int64_t seek(int64_t ms) override;
    int audioRate() const override;
    int readAudio(int64_t first, int count, std::vector<int16_t>& stereo) override;

    // Draws the sub-picture showing at ms into the clip over a frame drawn into the target.
    void drawSubpicture(int64_t ms, const standin::FrameTarget& target);

  private:
    // Opens the reader if it is closed and follows the audio choice; false without a reader.
    bool ready();
    void followSubtitleChoice();
    int chosenAudio() const;
    int chosenSubtitle() const;
    int64_t ptsAt(int64_t ms) const { return startPts_ + ms * kPtsPerSecond / 1000; }

    TitlePlayback title_;
    std::shared_ptr<const TitleChoices> choices_;
    std::shared_ptr<OpenTitles> openTitles_;
    std::shared_ptr<standin::MfClip> reader_;
    bool failed_ = false;  // the reader did not open: the title shows nothing and plays silence
    int audio_ = -1;       // the stream the reader plays
    int64_t startPts_ = 0; // the time stamp at the clip's start
    int64_t shownMs_ = 0;  // where the title was last read

    int subtitle_ = -1;
    std::unique_ptr<SubpictureTrack> track_;
};

} // namespace nuvaro::dvd
