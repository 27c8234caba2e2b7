// One media file read through Media Foundation's source reader (under Wine, GStreamer decodes
// behind it): its first video stream as frame DIBs, its first audio stream as 16-bit PCM.
//
// What the reader does here, and how this copes:
// - Opened from byte streams (byte_source.h), which works whatever the file's name and
//   wherever its bytes come from.
// - Video comes as YUV only (the reader refuses RGB): converted by yuv_picture.h.
// - Two readers, one for the pictures and one for the sound, so that each is read and sought
//   on its own. (The reader decodes the streams it leaves out as well, so the pictures are
//   decoded twice; one reader for both stalls the pictures whenever the sound is read ahead.)
// - Timestamps are not rebased (an MPEG program stream starts near 0.5 s): each stream counts
//   from its own first sample.
// - A seek in an MPEG program stream lands on the next group of pictures, whose first frame is
//   stamped a frame early: seek() says where it landed, and the sound follows it there.
// - The length of an MPEG program stream is only estimated: the last frame is read to find it.
// - A stream without a decoder is left out; with neither stream the open fails.
//
// Used by the thread that opened it only, a thread in COM's multithreaded apartment.
#pragma once

#include "media/source/byte_source.h"
#include "media/source/media_source.h"
#include "media/sound/wav_format.h"
#include "media/picture/yuv_picture.h"

#include <cstdint>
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

    bool pictureAt(int64_t ms, bool again, Picture& picture) override;
    int64_t seek(int64_t ms) override;

    int audioRate() const override { return int(sound_.sampleRate); }
    int readAudio(int64_t first, int count, std::vector<int16_t>& stereo) override;

  private:
    bool configureVideo();
    bool configureAudio();
    bool startVideo();
    bool startAudio();
    void measureVideoEnd();
    // The pictures from ms on; the first frame is read.
    void moveTo(int64_t ms);
    void seekAudio(int64_t frame);
    void showLastFrame(int64_t ms);
    // The next video sample into current_; false at the end of the stream or on failure.
    bool readVideoSample();
    bool readVideo(IMFSample*& sample, int64_t& start, int64_t& end);
    bool convertCurrent();
    void releaseCurrent();
    void dropNext();
    bool readAudioSample();
    void appendAudio(IMFSample* sample);
    int64_t bufferedEnd() const;
    void discardAudioBefore(int64_t frame);

    IMFSourceReader* video_ = nullptr;
    IMFSourceReader* audio_ = nullptr;
    bool started_ = false; // Media Foundation, once for each open

    bool videoOn_ = false;
    YuvFormat format_ = YuvFormat::I420;
    YuvMatrix matrix_ = YuvMatrix::Bt601;
    int codedWidth_ = 0;
    int codedHeight_ = 0;
    uint32_t lumaStride_ = 0; // as the decoder states it; 0: unknown
    int width_ = 0;
    int height_ = 0;
    int framePeriodMs_ = 40;
    int64_t videoOrigin_ = 0; // 100 ns units of the first video sample
    bool videoEnded_ = false;
    IMFSample* current_ = nullptr; // the sample showing, not yet converted when !converted_
    int64_t currentStart_ = 0;     // ms
    int64_t currentEnd_ = 0;
    IMFSample* next_ = nullptr; // read ahead after a seek
    int64_t nextStart_ = 0;
    int64_t nextEnd_ = 0;
    bool converted_ = false;
    bool handedOut_ = false;
    int64_t holdFrom_ = -1;    // ms sought to while the frame it landed on lies ahead
    std::vector<uint8_t> dib_; // the current picture as a packed DIB
    Picture picture_;

    bool audioOn_ = false;
    WaveFormat sound_;
    int64_t audioOrigin_ = 0;
    bool audioEnded_ = false;
    bool audioMoved_ = false;       // sought, and no sound sample read since
    int64_t bufferedFrom_ = 0;      // sample frame of buffered_'s first frame
    std::vector<int16_t> buffered_; // decoded and not yet asked for, interleaved

    int64_t lengthMs_ = 0;
};

} // namespace standin
