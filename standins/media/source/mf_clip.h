// One media file read through Media Foundation's source reader (under Wine, GStreamer decodes
// behind it): its first video stream as YUV frames, its first audio stream as 16-bit PCM.
//
// What the reader does here, and how this copes:
// - Opened from a byte stream (byte_source.h), which works whatever the file's name and
//   wherever its bytes come from.
// - One reader for both streams, its samples taken in file order, each to its stream's queue:
//   the file is demuxed once (measured under Wine: a second reader for the sound alone costs
//   40-55 ms of CPU per second of a 1080p file, demuxing it all again).
// - Video comes as YUV only (the reader refuses RGB): converted by yuv_picture.h, when a frame
//   is drawn.
// - Timestamps are not rebased (an MPEG program stream starts near 0.5 s): both streams count
//   from the earlier of their two first samples, so a real offset between them stays. An MP4
//   or MOV file's samples come with their media time, its edit lists not applied: there each
//   stream counts from where its edit list starts it (iso_edits.h).
// - A seek in an MPEG program stream lands on the next group of pictures, whose first frame is
//   stamped a frame early: seek() says where it landed, and the sound follows it there. A seek
//   the reader refuses leaves everything where it was.
// - The length of an MPEG program stream is only estimated: the last frame is read to find it.
// - A stream may change its format on the way (a picture size, a sample rate): each frame
//   keeps the layout it came with, and sound is converted to the rate of the open.
// - A stream without a decoder is left out; with neither stream the open fails.
//
// Used by the thread that opened it only, a thread in COM's multithreaded apartment.
#pragma once

#include "media/picture/yuv_frame.h"
#include "media/source/byte_source.h"
#include "media/source/media_source.h"
#include "media/sound/wav_format.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

struct IMFSourceReader;
struct IMFSample;

namespace standin {

class MfClip final : public MediaSource {
  public:
    MfClip() = default;
    ~MfClip() override;
    MfClip(const MfClip&) = delete;
    MfClip& operator=(const MfClip&) = delete;

    // False when the reader cannot read the bytes or decodes neither stream.
    bool open(ByteSource& bytes);
    void close();

    bool hasVideo() const override { return videoOn_; }
    bool hasAudio() const override { return audioOn_; }
    int width() const override { return width_; }
    int height() const override { return height_; }
    int64_t lengthMs() const override { return lengthMs_; }
    int framePeriodMs() const override { return framePeriodMs_; }

    std::shared_ptr<const VideoFrame> nextFrame() override;
    int64_t seek(int64_t ms) override;

    int audioRate() const override { return int(rate_); }
    int readAudio(int64_t first, int count, std::vector<int16_t>& stereo) override;

  private:
    // A sample as the reader handed it out, with its time in 100 ns units.
    struct Queued {
        IMFSample* sample = nullptr;
        int64_t time = 0;
        int64_t duration = 0;
        std::shared_ptr<const YuvShape> shape; // video
        WaveFormat sound;                      // audio
    };
    enum Stream { kVideo = 0, kAudio = 1 };

    bool findStreams();
    bool configureVideo();
    bool configureAudio();
    void takeOrigins(ByteSource& bytes);
    // One sample of either stream into its queue; false when both have ended.
    bool readNext();
    // Reads until the stream has a sample queued; false at its end.
    bool fill(Stream stream);
    void clearQueue(Stream stream);
    void clearQueues();
    bool moveTo(int64_t ms);
    int64_t frameMs(int64_t hns) const;
    void findLastFrame(int64_t ms);
    void measureVideoEnd();
    // The first queued sound sample into buffered_.
    void decodeQueuedAudio();
    int64_t bufferedEnd() const;
    void discardAudioBefore(int64_t frame);

    IMFSourceReader* reader_ = nullptr;
    bool started_ = false;             // Media Foundation, once for each open
    bool present_[2] = {false, false}; // the file has the stream
    uint32_t index_[2] = {0, 0};       // of the streams in the reader
    bool ended_[2] = {false, false};
    std::deque<Queued> queued_[2];
    int64_t origin_[2] = {0, 0}; // 100 ns units that show at the clip's start

    bool videoOn_ = false;
    std::shared_ptr<const YuvShape> shape_; // the video's layout now
    int width_ = 0;
    int height_ = 0;
    int framePeriodMs_ = 40;
    std::shared_ptr<const VideoFrame> lastFrame_; // found past the last group of pictures

    bool audioOn_ = false;
    WaveFormat sound_;              // the sound's format now
    uint32_t rate_ = 0;             // of the open: every sample is brought to it
    bool audioMoved_ = true;        // opened or sought, and no sound decoded since
    int64_t bufferedFrom_ = 0;      // sample frame of buffered_'s first frame
    std::vector<int16_t> buffered_; // decoded stereo, not yet let go

    bool programStream_ = false;
    int64_t lengthMs_ = 0;
};

} // namespace standin
