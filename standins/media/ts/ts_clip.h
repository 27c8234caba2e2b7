// A clip in an MPEG transport stream (a .ts file, or a playlist's segments): its first H.264
// stream as frame DIBs, its first AAC stream as 16-bit PCM, demuxed here (ts_demux.h) and
// decoded by the platform's decoder transforms (mft_decoder.h). Media Foundation's source reader
// does not read transport streams under Wine; other codecs in them have no decoder here and are
// left out (a clip with neither stream does not open).
//
// Time: the clip counts from the first time of its first segment. Within a run of segments the
// stream's own times go on; at a discontinuity, after a segment that could not be had, and where
// a seek lands, the segment's first time is put at the segment's start on the clip's timeline.
// Seeks are exact: reading starts at the last point of random access before the time sought
// (found by bisection, so a long file costs a few reads), and the pictures and sound before it
// are decoded and dropped.
//
// The pictures and the sound are read by two readers of their own over the same segments, so
// that each is read and sought without the other.
//
// Used by the thread that opened it only, a thread in COM's multithreaded apartment.
#pragma once

#include "media/picture/yuv_frame.h"
#include "media/source/media_source.h"
#include "media/sound/wav_format.h"
#include "media/ts/es_units.h"
#include "media/ts/mft_decoder.h"
#include "media/ts/ts_demux.h"
#include "media/ts/ts_segments.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace standin {

class TsClip final : public MediaSource {
  public:
    TsClip() = default;
    ~TsClip() override;
    TsClip(const TsClip&) = delete;
    TsClip& operator=(const TsClip&) = delete;

    // False when the bytes hold no program, or neither stream decodes.
    bool open(std::unique_ptr<TsSegments> segments);
    void close();

    bool hasVideo() const override { return videoOn_; }
    bool hasAudio() const override { return audioOn_; }
    int width() const override { return width_; }
    int height() const override { return height_; }
    int64_t lengthMs() const override { return lengthMs_; }
    int framePeriodMs() const override { return framePeriodMs_; }

    std::shared_ptr<const VideoFrame> nextFrame() override;
    int64_t seek(int64_t ms) override;

    int audioRate() const override { return int(sound_.sampleRate); }
    int readAudio(int64_t first, int count, std::vector<int16_t>& stereo) override;

  private:
    // One stream's PES packets read through the segments in order, their times on the clip's.
    struct Reader {
        uint16_t pid = 0;
        bool h264 = false;
        int segment = -1;
        std::shared_ptr<TsBytes> bytes;
        int64_t offset = 0; // of the next read in the segment
        TsDemux demux;
        bool fresh = true;   // the next segment's first time goes to its start on the timeline
        int64_t basePts = 0; // the stream time that is baseMs on the timeline
        int64_t baseMs = 0;
        bool ended = false;
    };
    struct Frame {
        std::vector<uint8_t> yuv;
        YuvFormat format = YuvFormat::NV12;
        int codedWidth = 0, codedHeight = 0, width = 0, height = 0;
        uint32_t stride = 0;
        YuvMatrix matrix = YuvMatrix::Bt601;
        int64_t start = 0, end = 0; // ms
    };

    bool readTables();
    int64_t segmentBase(int i);
    int64_t measureLength();
    bool nextUnit(Reader& reader, PesUnit& unit, int64_t& ms);
    bool enterSegment(Reader& reader, int i, int64_t offset);
    void placeReader(Reader& reader, int64_t ms);
    int64_t findStart(TsBytes& bytes, uint16_t pid, bool h264, int64_t targetPts);

    bool startVideo();
    bool decodeFrame(Frame& frame);
    bool pushVideo();
    bool startNewStream();
    void moveVideo(int64_t ms);
    static bool drawable(const Frame& frame);

    bool startAudio();
    bool decodeAudio();
    void seekAudio(int64_t frame);
    void appendAudio(const std::vector<uint8_t>& pcm, int64_t hns, int channels);
    int64_t bufferedEnd() const;
    void discardAudioBefore(int64_t frame);

    std::unique_ptr<TsSegments> segments_;
    bool started_ = false;       // Media Foundation, once for each open
    std::vector<int64_t> bases_; // each segment's first time; -1: not read yet
    TsStream videoStream_, audioStream_;
    bool hasVideoStream_ = false, hasAudioStream_ = false;

    bool videoOn_ = false;
    Reader video_;
    MftDecoder h264_;
    bool waitingForStart_ = true; // after a seek, units until a point of random access are dropped
    std::vector<uint8_t> lastStart_; // the last unit that decoding can start from
    bool videoInputEnded_ = false;
    int64_t lastInputHns_ = 0;
    int64_t padFromHns_ = -1; // pushing lastStart_ again to get the held pictures out
    int pads_ = 0;
    int pushedSinceFlush_ = 0;
    // A unit of another picture size, held back until the pictures before it are out.
    bool switching_ = false;
    std::vector<uint8_t> newStreamUnit_;
    int64_t newStreamHns_ = 0;
    int newStreamSize_[4] = {}; // its parameter set's coded and shown sizes
    bool videoEnded_ = false;
    Frame current_, next_;
    bool haveNext_ = false;
    bool currentReady_ = false; // current_ is the next frame to hand out
    int width_ = 0, height_ = 0;
    // The stream's own sizes, from its latest parameter set: the decoder states no cropping.
    int spsCodedWidth_ = 0, spsCodedHeight_ = 0, spsWidth_ = 0, spsHeight_ = 0;
    int framePeriodMs_ = 40;

    bool audioOn_ = false;
    Reader audio_;
    MftDecoder aac_;
    AdtsFrame adts_;
    WaveFormat sound_;
    bool audioEnded_ = false;
    bool audioMoved_ = false;
    int64_t bufferedFrom_ = 0;
    std::vector<int16_t> buffered_;
    std::vector<uint8_t> pcm_;

    int64_t lengthMs_ = 0;
};

// The bytes as a transport stream clip; null when they are none or nothing in them decodes.
std::unique_ptr<MediaSource> openTsClip(std::unique_ptr<TsSegments> segments);

} // namespace standin
