#include "media/ts/ts_clip.h"

#include "media/picture/dib_layout.h"

#include "media/sound/pcm_channels.h"
#include "media/source/byte_source.h"
#include "media/source/stream_time.h"
#include "media/ts/es_units.h"

#include <windows.h>
#include <mfapi.h>
#include <mfidl.h>

#include <algorithm>
#include <cstring>

namespace standin {
namespace {

constexpr int64_t kHnsPerMs = 10000;
constexpr size_t kReadBytes = size_t(64) << 10;
// Where the program tables and each segment's first times are looked for.
constexpr size_t kTablesBytes = size_t(4) << 20;
constexpr size_t kFirstTimesBytes = size_t(1) << 20;
// The end of a file, where its last times are looked for.
constexpr size_t kLastTimesBytes = size_t(2) << 20;
// A bisection step reads this much to find a PES start.
constexpr size_t kProbeBytes = size_t(256) << 10;
// A unit to start decoding from is kept for pushing again at the end up to this size.
constexpr size_t kMaxStartUnit = size_t(4) << 20;
// The H.264 decoder holds pictures back (16 measured under Wine); at most this many pushes of
// the last start unit get them out at the end.
constexpr int kMostPads = 64;
// Sound asked for further from what is decoded than this is sought to.
constexpr int64_t kAudioGapMs = 500;
// Sound that starts further from where the sound before it ended than this (a segment passed
// over) is put where its time says; nearer, it follows on.
constexpr int64_t kAudioJumpMs = 100;
// A gap of sound longer than this is not filled with silence: the sound starts again there.
constexpr int64_t kMostSilenceMs = 30000;

const GUID kVideoOffers[] = {MFVideoFormat_I420, MFVideoFormat_IYUV, MFVideoFormat_NV12,
                             MFVideoFormat_YV12, MFVideoFormat_YUY2};

YuvFormat formatOf(const GUID& subtype) {
    if (subtype == MFVideoFormat_NV12) {
        return YuvFormat::NV12;
    }
    if (subtype == MFVideoFormat_YV12) {
        return YuvFormat::YV12;
    }
    if (subtype == MFVideoFormat_YUY2) {
        return YuvFormat::YUY2;
    }
    return YuvFormat::I420;
}

int64_t ticksToHns(int64_t ticks) {
    return ticks * 1000 / 9;
}

class FileBytes final : public TsBytes {
  public:
    explicit FileBytes(IMFByteStream* stream) : stream_(stream) {
        QWORD length = 0;
        if (SUCCEEDED(stream_->GetLength(&length)) && length <= QWORD(INT64_MAX)) {
            size_ = int64_t(length);
        }
    }
    ~FileBytes() override { stream_->Release(); }
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    int64_t size() override { return size_; }

    size_t readAt(int64_t at, uint8_t* out, size_t size) override {
        if (at < 0 || at >= size_ || FAILED(stream_->SetCurrentPosition(QWORD(at)))) {
            return 0;
        }
        size_t done = 0;
        while (done < size) {
            ULONG read = 0;
            const ULONG want = ULONG(std::min(size - done, size_t(1) << 20));
            if (FAILED(stream_->Read(out + done, want, &read)) || read == 0) {
                break;
            }
            done += read;
        }
        return done;
    }

  private:
    IMFByteStream* stream_;
    int64_t size_ = 0;
};

class OneSegment final : public TsSegments {
  public:
    OneSegment(std::unique_ptr<ByteSource> source, std::shared_ptr<TsBytes> bytes)
        : source_(std::move(source)), bytes_(std::move(bytes)) {}
    int count() override { return 1; }
    int64_t startMs(int) override { return -1; }
    int64_t lengthMs() override { return -1; }
    bool discontinuityBefore(int) override { return false; }
    std::shared_ptr<TsBytes> segment(int i) override { return i == 0 ? bytes_ : nullptr; }

  private:
    std::unique_ptr<ByteSource> source_;
    std::shared_ptr<TsBytes> bytes_;
};

} // namespace

std::unique_ptr<TsSegments> tsSegmentsOf(std::unique_ptr<ByteSource> source) {
    IMFByteStream* stream = source ? source->openStream() : nullptr;
    if (stream == nullptr) {
        return nullptr;
    }
    std::shared_ptr<TsBytes> bytes(new FileBytes(stream));
    return std::unique_ptr<TsSegments>(new OneSegment(std::move(source), std::move(bytes)));
}

std::unique_ptr<MediaSource> openTsClip(std::unique_ptr<TsSegments> segments) {
    std::unique_ptr<TsClip> clip(new TsClip);
    if (!clip->open(std::move(segments))) {
        return nullptr;
    }
    return clip;
}

TsClip::~TsClip() {
    close();
}

bool TsClip::open(std::unique_ptr<TsSegments> segments) {
    close();
    segments_ = std::move(segments);
    if (segments_ == nullptr || segments_->count() <= 0 ||
        FAILED(MFStartup(MF_VERSION, MFSTARTUP_LITE))) {
        segments_.reset();
        return false;
    }
    started_ = true;
    bases_.assign(size_t(segments_->count()), -1);
    if (!readTables()) {
        close();
        return false;
    }
    videoOn_ = hasVideoStream_ && startVideo();
    if (!videoOn_) {
        h264_.close();
    }
    audioOn_ = hasAudioStream_ && startAudio();
    if (!audioOn_) {
        aac_.close();
    }
    if (!videoOn_ && !audioOn_) {
        close();
        return false;
    }
    const int64_t listed = segments_->lengthMs();
    lengthMs_ = std::min(listed >= 0 ? listed : measureLength(), kMaxMediaMs);
    return true;
}

void TsClip::close() {
    h264_.close();
    aac_.close();
    video_ = Reader();
    audio_ = Reader();
    segments_.reset();
    bases_.clear();
    hasVideoStream_ = hasAudioStream_ = videoOn_ = audioOn_ = false;
    current_ = Frame();
    next_ = Frame();
    haveNext_ = currentReady_ = false;
    lastStart_.clear();
    newStreamUnit_.clear();
    switching_ = false;
    pushedSinceFlush_ = 0;
    spsCodedWidth_ = spsCodedHeight_ = spsWidth_ = spsHeight_ = 0;
    buffered_.clear();
    width_ = height_ = 0;
    lengthMs_ = 0;
    if (started_) {
        MFShutdown();
        started_ = false;
    }
}

// The first program's first H.264 and first AAC stream, from the tables at the first segment's
// start.
bool TsClip::readTables() {
    std::shared_ptr<TsBytes> bytes = segments_->segment(0);
    if (bytes == nullptr) {
        return false;
    }
    TsDemux demux;
    std::vector<uint8_t> chunk(kReadBytes);
    for (int64_t at = 0; at < int64_t(kTablesBytes) && !demux.tablesRead();) {
        const size_t n = bytes->readAt(at, chunk.data(), chunk.size());
        if (n == 0) {
            break;
        }
        demux.feed(chunk.data(), n);
        at += int64_t(n);
    }
    for (const TsStream& stream : demux.streams()) {
        if (stream.codec == TsCodec::H264 && !hasVideoStream_) {
            videoStream_ = stream;
            hasVideoStream_ = true;
        } else if (stream.codec == TsCodec::Aac && !hasAudioStream_) {
            audioStream_ = stream;
            hasAudioStream_ = true;
        }
    }
    video_.pid = videoStream_.pid;
    video_.h264 = true;
    video_.demux.select({video_.pid});
    audio_.pid = audioStream_.pid;
    audio_.demux.select({audio_.pid});
    return hasVideoStream_ || hasAudioStream_;
}

// The first time near segment i's start of the pictures (of the sound when there are none),
// which the clip shows at the segment's start: the sound before it (the AAC encoder's priming)
// is dropped. -1 when none is found.
int64_t TsClip::segmentBase(int i) {
    if (i < 0 || size_t(i) >= bases_.size()) {
        return -1;
    }
    if (bases_[size_t(i)] >= 0) {
        return bases_[size_t(i)];
    }
    std::shared_ptr<TsBytes> bytes = segments_->segment(i);
    if (bytes == nullptr) {
        return -1;
    }
    std::vector<uint8_t> head(size_t(std::min<int64_t>(bytes->size(), kFirstTimesBytes)));
    head.resize(bytes->readAt(0, head.data(), head.size()));
    int64_t first = -1;
    std::vector<PesStart> starts;
    for (const Reader* reader : {&video_, &audio_}) {
        if ((reader == &video_ && !hasVideoStream_) || (reader == &audio_ && !hasAudioStream_) ||
            first >= 0) {
            continue;
        }
        findPesStarts(head.data(), head.size(), reader->pid, false, starts);
        for (const PesStart& start : starts) {
            if (start.pts >= 0 && (first < 0 || ptsDelta(first, start.pts) < 0)) {
                first = start.pts;
            }
        }
    }
    bases_[size_t(i)] = first;
    return first;
}

// A file's length: from its first times to the last ones near its end, and one frame more.
int64_t TsClip::measureLength() {
    std::shared_ptr<TsBytes> bytes = segments_->segment(0);
    const int64_t base = segmentBase(0);
    if (bytes == nullptr || base < 0) {
        return 0;
    }
    const int64_t size = bytes->size();
    const int64_t from = std::max<int64_t>(0, size - int64_t(kLastTimesBytes));
    std::vector<uint8_t> tail(size_t(size - from));
    tail.resize(bytes->readAt(from, tail.data(), tail.size()));
    int64_t last = 0;
    std::vector<PesStart> starts;
    for (const Reader* reader : {&video_, &audio_}) {
        const bool on = reader == &video_ ? videoOn_ : audioOn_;
        if (!on) {
            continue;
        }
        const int64_t frameMs =
            reader == &video_ ? framePeriodMs_
                              : int64_t(kAacFrameSamples) * 1000 / std::max(1, adts_.sampleRate);
        findPesStarts(tail.data(), tail.size(), reader->pid, false, starts);
        for (const PesStart& start : starts) {
            if (start.pts >= 0) {
                last = std::max(last, ptsDelta(base, start.pts) / 90 + frameMs);
            }
        }
    }
    return last;
}

bool TsClip::enterSegment(Reader& reader, int i, int64_t offset) {
    std::shared_ptr<TsBytes> bytes = segments_->segment(i);
    if (bytes == nullptr) {
        return false;
    }
    reader.segment = i;
    reader.bytes = bytes;
    reader.offset = offset;
    reader.demux.reset(offset);
    if (reader.fresh) {
        const int64_t base = segmentBase(i);
        if (base >= 0) {
            reader.basePts = base;
            reader.baseMs = std::max<int64_t>(0, segments_->startMs(i));
            reader.fresh = false;
        }
    }
    return true;
}

// The next PES of the reader's stream and its time on the clip's timeline in 100 ns units (-1
// when it has none); false after the last segment.
bool TsClip::nextUnit(Reader& reader, PesUnit& unit, int64_t& hns) {
    std::vector<uint8_t> chunk;
    for (;;) {
        if (reader.demux.take(unit)) {
            if (unit.pid != reader.pid) {
                continue;
            }
            hns = -1;
            if (unit.pts >= 0) {
                if (reader.fresh) {
                    // No first time was found near the segment's start: this one is it.
                    reader.basePts = unit.pts;
                    reader.baseMs = std::max<int64_t>(0, segments_->startMs(reader.segment));
                    reader.fresh = false;
                }
                hns = reader.baseMs * kHnsPerMs + ticksToHns(ptsDelta(reader.basePts, unit.pts));
            }
            return true;
        }
        if (reader.ended) {
            return false;
        }
        if (reader.bytes != nullptr && reader.offset < reader.bytes->size()) {
            chunk.resize(kReadBytes);
            const size_t n = reader.bytes->readAt(reader.offset, chunk.data(), chunk.size());
            if (n == 0) {
                reader.offset = reader.bytes->size();
            } else {
                reader.demux.feed(chunk.data(), n);
                reader.offset += int64_t(n);
            }
            continue;
        }
        if (reader.bytes != nullptr) {
            reader.demux.finish(); // the segment's last PES
            reader.bytes.reset();
            continue;
        }
        int next = reader.segment + 1;
        for (; next < segments_->count(); ++next) {
            if (segments_->discontinuityBefore(next)) {
                reader.fresh = true;
            }
            if (enterSegment(reader, next, 0)) {
                break;
            }
            reader.segment = next;
            reader.fresh = true; // passed over: the next one starts where the list puts it
        }
        if (next >= segments_->count()) {
            reader.ended = true;
        }
    }
}

// Puts the reader at the last place it can start from before ms.
void TsClip::placeReader(Reader& reader, int64_t ms) {
    const int count = segments_->count();
    int i = 0;
    if (count > 1) {
        // The last segment starting at or before ms.
        int lo = 0, hi = count - 1;
        while (lo < hi) {
            const int mid = lo + (hi - lo + 1) / 2;
            if (segments_->startMs(mid) <= ms) {
                lo = mid;
            } else {
                hi = mid - 1;
            }
        }
        i = lo;
    }
    reader.ended = false;
    reader.bytes.reset();
    reader.demux.reset();
    for (; i < count; ++i) {
        std::shared_ptr<TsBytes> bytes = segments_->segment(i);
        const int64_t base = segmentBase(i);
        if (bytes == nullptr) {
            continue;
        }
        const int64_t start = std::max<int64_t>(0, segments_->startMs(i));
        const int64_t offset = base < 0 || ms <= start ? 0
                                                       : findStart(*bytes, reader.pid, reader.h264,
                                                                   base + (ms - start) * 90);
        reader.fresh = true;
        if (enterSegment(reader, i, offset)) {
            return;
        }
    }
    reader.segment = count;
    reader.ended = true;
}

// The offset of the last PES of the stream that decoding can start from at or before
// targetPts: bisection to the PES starts around the time, then back from there, further each
// time, until such a start comes before it.
int64_t TsClip::findStart(TsBytes& bytes, uint16_t pid, bool h264, int64_t targetPts) {
    const int64_t size = bytes.size();
    std::vector<uint8_t> chunk;
    std::vector<PesStart> starts;
    auto readStarts = [&](int64_t at, size_t length) {
        chunk.resize(length);
        chunk.resize(bytes.readAt(at, chunk.data(), chunk.size()));
        findPesStarts(chunk.data(), chunk.size(), pid, h264, starts);
    };
    int64_t lo = 0, hi = size;
    while (hi - lo > int64_t(kProbeBytes)) {
        const int64_t mid = lo + (hi - lo) / 2;
        readStarts(mid, kProbeBytes);
        const bool before = !starts.empty() && starts.front().pts >= 0 &&
                            ptsDelta(targetPts, starts.front().pts) <= 0;
        (before ? lo : hi) = mid;
    }
    const int64_t windowEnd = std::min(size, lo + int64_t(kProbeBytes));
    for (int64_t back = int64_t(1) << 20;; back *= 2) {
        const int64_t from = std::max<int64_t>(0, windowEnd - back);
        int64_t found = -1;
        // In pieces of a megabyte, each a packet longer so that no start is cut.
        for (int64_t at = from; at < windowEnd; at += int64_t(1) << 20) {
            const size_t length =
                size_t(std::min<int64_t>(windowEnd - at, (int64_t(1) << 20))) + kTsPacketBytes;
            readStarts(at, length);
            for (const PesStart& start : starts) {
                const bool canStart = start.randomAccess || !h264;
                if (start.offset < (int64_t(1) << 20) && canStart && start.pts >= 0 &&
                    ptsDelta(targetPts, start.pts) <= 0) {
                    found = at + start.offset;
                }
            }
        }
        if (found >= 0) {
            return found;
        }
        if (from == 0) {
            return 0;
        }
    }
}

bool TsClip::startVideo() {
    if (!h264_.openH264(kVideoOffers, int(sizeof kVideoOffers / sizeof kVideoOffers[0]))) {
        return false;
    }
    if (!decodeFrame(current_)) {
        return false;
    }
    width_ = current_.width;
    height_ = current_.height;
    if (width_ <= 0 || height_ <= 0 || width_ > kMaxDibSide || height_ > kMaxDibSide ||
        !drawable(current_)) {
        width_ = height_ = 0;
        return false;
    }
    haveNext_ = decodeFrame(next_);
    if (haveNext_ && next_.start > current_.start) {
        framePeriodMs_ = int(std::min<int64_t>(next_.start - current_.start, 1000));
    }
    // The clip starts at the first time of either stream: a picture that comes later shows
    // from 0 all the same.
    current_.start = 0;
    currentReady_ = true;
    return true;
}

bool TsClip::pushVideo() {
    if (videoInputEnded_ || switching_) {
        // The held pictures out: the last start pushed again until its copies come.
        if (!lastStart_.empty() && pads_ < kMostPads) {
            if (padFromHns_ < 0) {
                padFromHns_ = lastInputHns_ + 1000 * kHnsPerMs;
            }
            h264_.push(lastStart_.data(), lastStart_.size(),
                       padFromHns_ + pads_ * framePeriodMs_ * kHnsPerMs, 0);
            ++pads_;
            return true;
        }
        return switching_ && startNewStream();
    }
    PesUnit unit;
    int64_t hns = -1;
    for (;;) {
        if (!nextUnit(video_, unit, hns)) {
            videoInputEnded_ = true;
            return pushVideo();
        }
        const bool start =
            unit.randomAccess || h264StartsHere(unit.payload.data(), unit.payload.size());
        if (waitingForStart_ && !start) {
            continue;
        }
        waitingForStart_ = false;
        if (hns < 0) {
            hns = lastInputHns_ + framePeriodMs_ * kHnsPerMs;
        }
        if (start) {
            // Shown as square pixels: the decoder transform here takes no others.
            h264SquarePixels(unit.payload);
        }
        if (start && !unit.damaged && unit.payload.size() <= kMaxStartUnit) {
            int codedWidth = 0, codedHeight = 0, width = 0, height = 0;
            if (h264PictureSize(unit.payload.data(), unit.payload.size(), codedWidth, codedHeight,
                                width, height)) {
                if (spsCodedWidth_ > 0 &&
                    (codedWidth != spsCodedWidth_ || codedHeight != spsCodedHeight_)) {
                    // Another picture size (another variant of a playlist): the decoder
                    // transform under Wine fails on one in mid-stream. A new decoder takes it,
                    // once the pictures the old one holds are out (at their own size).
                    newStreamUnit_ = unit.payload;
                    newStreamHns_ = hns;
                    newStreamSize_[0] = codedWidth;
                    newStreamSize_[1] = codedHeight;
                    newStreamSize_[2] = width;
                    newStreamSize_[3] = height;
                    switching_ = true;
                    padFromHns_ = -1;
                    pads_ = 0;
                    return pushedSinceFlush_ > 0 ? pushVideo() : startNewStream();
                }
                spsCodedWidth_ = codedWidth;
                spsCodedHeight_ = codedHeight;
                spsWidth_ = width;
                spsHeight_ = height;
            }
            lastStart_ = unit.payload;
        }
        lastInputHns_ = std::max(lastInputHns_, hns);
        if (h264_.push(unit.payload.data(), unit.payload.size(), hns, framePeriodMs_ * kHnsPerMs)) {
            ++pushedSinceFlush_;
            return true;
        }
    }
}

// A new decoder for the picture size that came, from the unit that brought it.
bool TsClip::startNewStream() {
    switching_ = false;
    padFromHns_ = -1;
    pads_ = 0;
    pushedSinceFlush_ = 0;
    std::vector<uint8_t> unit;
    unit.swap(newStreamUnit_);
    spsCodedWidth_ = newStreamSize_[0];
    spsCodedHeight_ = newStreamSize_[1];
    spsWidth_ = newStreamSize_[2];
    spsHeight_ = newStreamSize_[3];
    if (!h264_.openH264(kVideoOffers, int(sizeof kVideoOffers / sizeof kVideoOffers[0]))) {
        return false;
    }
    lastStart_ = unit;
    lastInputHns_ = std::max(lastInputHns_, newStreamHns_);
    if (h264_.push(unit.data(), unit.size(), newStreamHns_, framePeriodMs_ * kHnsPerMs)) {
        ++pushedSinceFlush_;
    }
    return true;
}

// The next picture in showing order; false at the end of the stream.
bool TsClip::decodeFrame(Frame& frame) {
    if (videoEnded_) {
        return false;
    }
    for (;;) {
        int64_t hns = 0, duration = 0;
        switch (h264_.pull(frame.yuv, hns, duration)) {
        case MftDecoder::Pull::Sample:
            if (padFromHns_ >= 0 && hns >= padFromHns_) {
                // Only the pushed-again pictures are left: the end, or the new stream's start.
                if (switching_ && startNewStream()) {
                    break;
                }
                videoEnded_ = true;
                return false;
            }
            frame.format = formatOf(h264_.subtype());
            frame.codedWidth = h264_.width();
            frame.codedHeight = h264_.height();
            frame.width = h264_.visibleWidth();
            frame.height = h264_.visibleHeight();
            // The rows and columns the stream crops, which the decoder states as none: its
            // pictures are the coded size, or wider still (GStreamer's I420 rows are padded
            // to 32 pixels), the picture at their top left.
            if (frame.width == frame.codedWidth && frame.height == frame.codedHeight &&
                spsWidth_ > 0 && frame.codedWidth >= spsCodedWidth_ &&
                frame.codedHeight >= spsCodedHeight_) {
                frame.width = spsWidth_;
                frame.height = spsHeight_;
            }
            frame.stride = h264_.stride();
            frame.matrix = h264_.bt709() ? YuvMatrix::Bt709 : YuvMatrix::Bt601;
            frame.start = std::max<int64_t>(0, hns / kHnsPerMs);
            frame.end = frame.start + (duration > 0 ? std::max<int64_t>(1, duration / kHnsPerMs)
                                                    : framePeriodMs_);
            return true;
        case MftDecoder::Pull::NeedsInput:
            if (!pushVideo()) {
                videoEnded_ = true;
                return false;
            }
            break;
        case MftDecoder::Pull::Failed:
            videoEnded_ = true;
            return false;
        }
    }
}

void TsClip::moveVideo(int64_t ms) {
    placeReader(video_, ms);
    // A new decoder: Wine's transform keeps the pictures it holds through a flush, and hands
    // them out after the seek as if they came from there.
    if (!h264_.openH264(kVideoOffers, int(sizeof kVideoOffers / sizeof kVideoOffers[0]))) {
        videoEnded_ = true;
        return;
    }
    waitingForStart_ = true;
    videoInputEnded_ = videoEnded_ = haveNext_ = currentReady_ = switching_ = false;
    newStreamUnit_.clear();
    pushedSinceFlush_ = 0;
    padFromHns_ = -1;
    pads_ = 0;
    lastInputHns_ = 0;
    Frame frame;
    while (decodeFrame(frame)) {
        std::swap(current_, frame);
        currentReady_ = true;
        if (current_.end > ms) {
            break;
        }
    }
}

bool TsClip::drawable(const Frame& frame) {
    YuvPlanes planes;
    return frame.width > 0 && frame.height > 0 && frame.width <= kMaxDibSide &&
           frame.height <= kMaxDibSide &&
           yuvLayout(frame.format, frame.codedWidth, frame.codedHeight, frame.stride,
                     frame.yuv.size(), planes);
}

std::shared_ptr<const VideoFrame> TsClip::nextFrame() {
    if (!videoOn_) {
        return nullptr;
    }
    if (!currentReady_) {
        if (haveNext_) {
            std::swap(current_, next_);
            haveNext_ = false;
        } else if (!decodeFrame(current_)) {
            return nullptr;
        }
    }
    currentReady_ = false;
    YuvShape shape;
    shape.format = current_.format;
    shape.matrix = current_.matrix;
    shape.codedWidth = current_.codedWidth;
    shape.codedHeight = current_.codedHeight;
    shape.lumaStride = current_.stride;
    shape.width = current_.width;
    shape.height = current_.height;
    auto frame = std::make_shared<OwnedYuvFrame>(shape, std::move(current_.yuv));
    current_.yuv.clear();
    frame->start = current_.start;
    frame->end = current_.end > current_.start ? current_.end : current_.start + 1;
    return frame;
}

int64_t TsClip::seek(int64_t ms) {
    int64_t landed = ms;
    if (videoOn_) {
        moveVideo(ms);
        // Past the last frame, playback ends.
        landed = current_.end > ms ? std::max(ms, current_.start) : lengthMs_;
    }
    if (audioOn_) {
        seekAudio(msToUnits(landed, 1, sound_.sampleRate));
    }
    return std::min(landed, lengthMs_);
}

bool TsClip::startAudio() {
    PesUnit unit;
    int64_t hns = -1;
    // The first ADTS frame says how to set the decoder up.
    while (nextUnit(audio_, unit, hns)) {
        if (readAdts(unit.payload.data(), unit.payload.size(), adts_)) {
            break;
        }
    }
    uint8_t config[2];
    audioSpecificConfig(adts_, config);
    if (adts_.sampleRate == 0 || !aac_.openAac(config, adts_.sampleRate, adts_.channels)) {
        return false;
    }
    sound_ = WaveFormat();
    sound_.formatTag = kWaveFormatPcm;
    sound_.channels = uint16_t(std::min(2, std::max(1, aac_.channels())));
    sound_.sampleRate = uint32_t(aac_.sampleRate() > 0 ? aac_.sampleRate() : adts_.sampleRate);
    sound_.bitsPerSample = 16;
    sound_.blockAlign = uint16_t(2 * sound_.channels);
    sound_.bytesPerSecond = sound_.sampleRate * sound_.blockAlign;
    if (!playablePcm(sound_)) {
        return false;
    }
    // From the start again, the first unit included.
    placeReader(audio_, 0);
    audioMoved_ = true;
    buffered_.clear();
    bufferedFrom_ = 0;
    return decodeAudio();
}

// Decodes the next sound into buffered_; false at the end of the stream.
bool TsClip::decodeAudio() {
    if (audioEnded_) {
        return false;
    }
    for (;;) {
        int64_t hns = 0, duration = 0;
        switch (aac_.pull(pcm_, hns, duration)) {
        case MftDecoder::Pull::Sample:
            appendAudio(pcm_, hns, aac_.channels());
            return true;
        case MftDecoder::Pull::Failed:
            audioEnded_ = true;
            return false;
        case MftDecoder::Pull::NeedsInput:
            break;
        }
        PesUnit unit;
        int64_t unitHns = -1;
        if (!nextUnit(audio_, unit, unitHns)) {
            audioEnded_ = true;
            return false;
        }
        if (unitHns < 0) {
            unitHns = bufferedEnd() * 1000 * kHnsPerMs / sound_.sampleRate; // follows on
        }
        AdtsFrame frame;
        int index = 0;
        for (size_t at = 0; readAdts(unit.payload.data() + at, unit.payload.size() - at, frame);
             at += frame.frameBytes, ++index) {
            if (frame.sampleRate != adts_.sampleRate || frame.channels != adts_.channels ||
                frame.objectType != adts_.objectType) {
                // Another variant's sound: the decoder set up for it.
                uint8_t config[2];
                audioSpecificConfig(frame, config);
                adts_ = frame;
                if (!aac_.openAac(config, frame.sampleRate, frame.channels)) {
                    audioEnded_ = true;
                    return false;
                }
            }
            const int64_t offset =
                int64_t(index) * kAacFrameSamples * 1000 * kHnsPerMs / frame.sampleRate;
            aac_.push(unit.payload.data() + at + frame.headerBytes,
                      frame.frameBytes - frame.headerBytes, unitHns + offset, 0);
        }
    }
}

void TsClip::appendAudio(const std::vector<uint8_t>& pcm, int64_t hns, int channels) {
    if (channels <= 0 || aac_.sampleRate() != int(sound_.sampleRate)) {
        return; // sound at another rate than the clip's: left out
    }
    const size_t outChannels = sound_.channels;
    const size_t frames = pcm.size() / 2 / size_t(channels);
    // Rounded down, before 0 too.
    const int64_t scaled = hns * int64_t(sound_.sampleRate);
    const int64_t perFrame = 1000 * kHnsPerMs;
    int64_t start = scaled >= 0 ? scaled / perFrame : -((-scaled + perFrame - 1) / perFrame);
    size_t skip = 0;
    if (start < 0) {
        // Sound before the clip's start.
        skip = size_t(std::min<int64_t>(int64_t(frames), -start));
        start = 0;
        if (skip == frames) {
            return;
        }
    }
    if (audioMoved_) {
        // The first sound after a seek: the sound goes on from where it starts.
        audioMoved_ = false;
        buffered_.clear();
        bufferedFrom_ = start;
    } else {
        const int64_t end = bufferedEnd();
        const int64_t jump = int64_t(sound_.sampleRate) * kAudioJumpMs / 1000;
        if (start > end + int64_t(sound_.sampleRate) * kMostSilenceMs / 1000) {
            buffered_.clear();
            bufferedFrom_ = start;
        } else if (start > end + jump) {
            buffered_.resize(buffered_.size() + size_t(start - end) * outChannels, 0);
        } else if (start < end - jump) {
            skip = std::max(skip, size_t(std::min<int64_t>(int64_t(frames), end - start)));
        }
    }
    const size_t at = buffered_.size();
    buffered_.resize(at + (frames - skip) * outChannels);
    for (size_t f = skip; f < frames; ++f) {
        for (size_t c = 0; c < outChannels; ++c) {
            const size_t from = f * size_t(channels) + std::min(c, size_t(channels) - 1);
            int16_t value;
            std::memcpy(&value, pcm.data() + 2 * from, 2);
            buffered_[at + (f - skip) * outChannels + c] = value;
        }
    }
}

void TsClip::seekAudio(int64_t frame) {
    placeReader(audio_,
                unitsToMs(uint32_t(std::min<int64_t>(frame, UINT32_MAX)), 1, sound_.sampleRate));
    // A new decoder, as for the pictures: nothing of before the seek comes out after it.
    uint8_t config[2];
    audioSpecificConfig(adts_, config);
    audioEnded_ = !aac_.openAac(config, adts_.sampleRate, adts_.channels);
    if (audioEnded_) {
        return;
    }
    buffered_.clear();
    bufferedFrom_ = frame;
    audioMoved_ = true;
    decodeAudio();
}

int64_t TsClip::bufferedEnd() const {
    return bufferedFrom_ + int64_t(buffered_.size()) / sound_.channels;
}

void TsClip::discardAudioBefore(int64_t frame) {
    const int64_t drop = std::min(frame, bufferedEnd()) - bufferedFrom_;
    if (drop > 0) {
        buffered_.erase(buffered_.begin(), buffered_.begin() + long(drop * sound_.channels));
        bufferedFrom_ += drop;
    }
}

int TsClip::readAudio(int64_t first, int count, std::vector<int16_t>& stereo) {
    stereo.clear();
    if (!audioOn_ || count <= 0 || first < 0) {
        return 0;
    }
    const int64_t gap = int64_t(sound_.sampleRate) * kAudioGapMs / 1000;
    if (first < bufferedFrom_ - gap || (first > bufferedEnd() + gap && !audioEnded_)) {
        seekAudio(first);
    }
    while (bufferedEnd() < first + count && decodeAudio()) {
        discardAudioBefore(first);
    }
    const int64_t end = std::min(bufferedEnd(), first + count);
    if (end <= first) {
        return 0;
    }
    const int frames = int(end - first);
    stereo.assign(size_t(frames) * 2, 0);
    // Frames before the decoded sound (a seek that landed late) stay silent.
    const int64_t from = std::max(first, bufferedFrom_);
    if (end > from) {
        const auto* source = reinterpret_cast<const uint8_t*>(
            buffered_.data() + (from - bufferedFrom_) * sound_.channels);
        toStereo16(source, int(end - from), 16, int(sound_.channels),
                   stereo.data() + (from - first) * 2);
    }
    discardAudioBefore(end);
    return frames;
}

} // namespace standin
