#include "media/source/mf_clip.h"

#include "media/picture/dib_layout.h"
#include "media/picture/yuv_frame.h"
#include "media/sound/pcm_channels.h"
#include "media/source/iso_edits.h"
#include "media/source/stream_time.h"
#include "plugin/guard.h"

#include <windows.h>
#include <mfapi.h>
#include <mferror.h>
#include <mfidl.h>
#include <mfreadwrite.h>

#include <cstring>

namespace standin {

namespace {

constexpr int64_t kHnsPerMs = 10000;
// Sound asked for before what is decoded by more than this is silent; decoded sound is kept
// this long after it was asked for (a pause and a resume ask for it again).
constexpr int64_t kAudioKeepMs = 1000;
// Most samples queued for one stream while the other is read: about 1.3 s of 25 fps pictures,
// 10 s of sound.
constexpr size_t kMostVideoQueued = 32;
constexpr size_t kMostAudioQueued = 500;

template <class T> void release(T*& object) {
    if (object != nullptr) {
        object->Release();
        object = nullptr;
    }
}

bool setSubtype(IMFSourceReader* reader, DWORD stream, const GUID& major, const GUID& subtype) {
    IMFMediaType* type = nullptr;
    if (FAILED(MFCreateMediaType(&type))) {
        return false;
    }
    type->SetGUID(MF_MT_MAJOR_TYPE, major);
    type->SetGUID(MF_MT_SUBTYPE, subtype);
    if (major == MFMediaType_Audio) {
        type->SetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE, 16);
    }
    const bool set = SUCCEEDED(reader->SetCurrentMediaType(stream, nullptr, type));
    release(type);
    return set;
}

int64_t durationMs(IMFSourceReader* reader) {
    PROPVARIANT value;
    PropVariantInit(&value);
    int64_t ms = 0;
    if (SUCCEEDED(reader->GetPresentationAttribute(DWORD(MF_SOURCE_READER_MEDIASOURCE),
                                                   MF_PD_DURATION, &value)) &&
        value.vt == VT_UI8) {
        const uint64_t hns = value.uhVal.QuadPart;
        ms = hns / kHnsPerMs > uint64_t(kMaxMediaMs) ? kMaxMediaMs : int64_t(hns / kHnsPerMs);
    }
    PropVariantClear(&value);
    return ms;
}

bool setPosition(IMFSourceReader* reader, int64_t hns) {
    PROPVARIANT position;
    PropVariantInit(&position);
    position.vt = VT_I8;
    position.hVal.QuadPart = hns < 0 ? 0 : hns;
    return SUCCEEDED(reader->SetCurrentPosition(GUID_NULL, position));
}

// Runs use(bytes, length) on the sample's data in one piece.
template <class Use> bool withSampleBytes(IMFSample* sample, Use use) {
    IMFMediaBuffer* buffer = nullptr;
    if (FAILED(sample->ConvertToContiguousBuffer(&buffer))) {
        return false;
    }
    BYTE* data = nullptr;
    DWORD length = 0;
    bool done = false;
    if (SUCCEEDED(buffer->Lock(&data, nullptr, &length))) {
        done = use(static_cast<const uint8_t*>(data), size_t(length));
        buffer->Unlock();
    }
    release(buffer);
    return done;
}

// An MPEG program stream begins with a pack header. Its length is only estimated by the reader
// (from timestamps near the end; it comes out a few frames short).
bool startsAsProgramStream(ByteSource& bytes) {
    uint8_t start[4] = {};
    return bytes.readHead(start, sizeof start) == sizeof start && start[0] == 0 && start[1] == 0 &&
           start[2] == 1 && start[3] == 0xBA;
}

// Where the edit lists of an MP4 or MOV file start its streams; nothing found for other files.
IsoStarts isoStarts(ByteSource& bytes) {
    IsoStarts starts;
    IMFByteStream* stream = bytes.openStream();
    QWORD size = 0;
    if (stream != nullptr && SUCCEEDED(stream->GetLength(&size))) {
        readIsoStarts(
            [&](uint64_t offset, uint8_t* out, size_t count) -> size_t {
                ULONG read = 0;
                if (FAILED(stream->SetCurrentPosition(offset)) ||
                    FAILED(stream->Read(out, ULONG(count), &read))) {
                    return 0;
                }
                return read;
            },
            size, starts);
    }
    release(stream);
    return starts;
}

// A decoded picture as the reader handed it out, converted when it is drawn.
class MfFrame final : public VideoFrame {
  public:
    MfFrame(IMFSample* sample, std::shared_ptr<const YuvShape> shape)
        : sample_(sample), shape_(std::move(shape)) {
        sample_->AddRef();
    }
    ~MfFrame() override { sample_->Release(); }
    MfFrame(const MfFrame&) = delete;
    MfFrame& operator=(const MfFrame&) = delete;

    bool draw(const FrameTarget& target) const override {
        return withSampleBytes(sample_, [&](const uint8_t* data, size_t length) {
            return drawYuv(*shape_, data, length, target);
        });
    }

    bool packedDib(const PictureLevels& levels, std::vector<uint8_t>& dib) const override {
        return withSampleBytes(sample_, [&](const uint8_t* data, size_t length) {
            return yuvPackedDib(*shape_, data, length, levels, dib);
        });
    }

    // The frame's data has the layout its shape says.
    bool readable() const {
        return withSampleBytes(sample_, [&](const uint8_t*, size_t length) {
            YuvPlanes planes;
            return yuvLayout(shape_->format, shape_->codedWidth, shape_->codedHeight,
                             shape_->lumaStride, length, planes);
        });
    }

  private:
    IMFSample* sample_;
    std::shared_ptr<const YuvShape> shape_;
};

} // namespace

MfClip::~MfClip() {
    close();
}

bool MfClip::open(ByteSource& bytes) {
    close();
    if (FAILED(MFStartup(MF_VERSION, MFSTARTUP_LITE))) {
        return false;
    }
    started_ = true;
    IMFByteStream* stream = bytes.openStream();
    if (stream == nullptr ||
        FAILED(MFCreateSourceReaderFromByteStream(stream, nullptr, &reader_)) ||
        FAILED(reader_->SetStreamSelection(DWORD(MF_SOURCE_READER_ALL_STREAMS), FALSE)) ||
        !findStreams()) {
        release(stream);
        close();
        return false;
    }
    release(stream);
    videoOn_ = configureVideo();
    audioOn_ = configureAudio();
    takeOrigins(bytes);
    if (videoOn_ && !fill(kVideo)) {
        videoOn_ = false;
    }
    if (videoOn_) {
        const Queued& first = queued_[kVideo].front();
        MfFrame frame(first.sample, first.shape);
        videoOn_ = frame.readable();
    }
    if (!videoOn_) {
        width_ = height_ = 0;
        if (present_[kVideo]) {
            reader_->SetStreamSelection(index_[kVideo], FALSE);
        }
        ended_[kVideo] = true;
        clearQueue(kVideo);
    }
    if (audioOn_ && queued_[kAudio].empty() && !fill(kAudio)) {
        audioOn_ = false;
    }
    if (!videoOn_ && !audioOn_) {
        close();
        return false;
    }
    lengthMs_ = durationMs(reader_);
    programStream_ = startsAsProgramStream(bytes);
    if (videoOn_ && programStream_) {
        measureVideoEnd();
    }
    return true;
}

// The first video and the first audio stream, by index: samples read from any stream say
// which stream they are of.
bool MfClip::findStreams() {
    bool video = false, audio = false;
    for (DWORD i = 0; i < 64 && !(video && audio); ++i) {
        IMFMediaType* type = nullptr;
        if (FAILED(reader_->GetNativeMediaType(i, 0, &type))) {
            break;
        }
        GUID major = GUID_NULL;
        type->GetGUID(MF_MT_MAJOR_TYPE, &major);
        release(type);
        if (major == MFMediaType_Video && !video) {
            index_[kVideo] = i;
            video = true;
        } else if (major == MFMediaType_Audio && !audio) {
            index_[kAudio] = i;
            audio = true;
        }
    }
    present_[kVideo] = video;
    present_[kAudio] = audio;
    ended_[kVideo] = !video;
    ended_[kAudio] = !audio;
    return video || audio;
}

bool MfClip::configureVideo() {
    if (ended_[kVideo]) {
        return false;
    }
    const DWORD stream = index_[kVideo];
    const struct {
        const GUID& subtype;
        YuvFormat format;
    } offers[] = {{MFVideoFormat_I420, YuvFormat::I420},
                  {MFVideoFormat_NV12, YuvFormat::NV12},
                  {MFVideoFormat_YV12, YuvFormat::YV12},
                  {MFVideoFormat_YUY2, YuvFormat::YUY2}};
    auto shape = std::make_shared<YuvShape>();
    // At the open: the first subtype the decoder takes. After a change of format announced by
    // the reader: the subtype it now gives.
    bool set = shape_ != nullptr;
    if (!set && SUCCEEDED(reader_->SetStreamSelection(stream, TRUE))) {
        for (const auto& offer : offers) {
            if (setSubtype(reader_, stream, MFMediaType_Video, offer.subtype)) {
                set = true;
                break;
            }
        }
    }
    GUID subtype = GUID_NULL;
    IMFMediaType* type = nullptr;
    if (!set || FAILED(reader_->GetCurrentMediaType(stream, &type))) {
        reader_->SetStreamSelection(stream, FALSE);
        ended_[kVideo] = true;
        return false;
    }
    type->GetGUID(MF_MT_SUBTYPE, &subtype);
    for (const auto& offer : offers) {
        if (subtype == offer.subtype) {
            shape->format = offer.format;
        }
    }
    UINT32 width = 0, height = 0, numerator = 0, denominator = 0;
    MFGetAttributeSize(type, MF_MT_FRAME_SIZE, &width, &height);
    MFGetAttributeRatio(type, MF_MT_FRAME_RATE, &numerator, &denominator);
    const UINT32 stride = MFGetAttributeUINT32(type, MF_MT_DEFAULT_STRIDE, 0);
    shape->matrix = MFGetAttributeUINT32(type, MF_MT_YUV_MATRIX, MFVideoTransferMatrix_BT601) ==
                            MFVideoTransferMatrix_BT709
                        ? YuvMatrix::Bt709
                        : YuvMatrix::Bt601;
    MFVideoArea aperture{};
    const bool cropped =
        SUCCEEDED(type->GetBlob(MF_MT_MINIMUM_DISPLAY_APERTURE, reinterpret_cast<UINT8*>(&aperture),
                                sizeof aperture, nullptr));
    release(type);
    shape->codedWidth = int(width);
    shape->codedHeight = int(height);
    shape->lumaStride = int32_t(stride) > 0 ? stride : 0;
    shape->width = shape->codedWidth;
    shape->height = shape->codedHeight;
    // Only an aperture at the top-left corner: the rows below or right of it are cut off.
    if (cropped && aperture.OffsetX.value == 0 && aperture.OffsetY.value == 0 &&
        aperture.Area.cx > 0 && aperture.Area.cy > 0 && aperture.Area.cx <= shape->codedWidth &&
        aperture.Area.cy <= shape->codedHeight) {
        shape->width = aperture.Area.cx;
        shape->height = aperture.Area.cy;
    }
    if (numerator != 0 && denominator != 0) {
        const int64_t period = int64_t(denominator) * 1000 / numerator;
        framePeriodMs_ = period > 0 ? int(period) : 1;
    }
    const bool sized = shape->width > 0 && shape->height > 0 && shape->width <= kMaxDibSide &&
                       shape->height <= kMaxDibSide;
    if (!sized) {
        // A change to a size that cannot be shown ends the pictures; at the open there are none.
        reader_->SetStreamSelection(stream, FALSE);
        ended_[kVideo] = true;
        return false;
    }
    shape_ = shape;
    width_ = shape->width;
    height_ = shape->height;
    return true;
}

bool MfClip::configureAudio() {
    if (ended_[kAudio]) {
        return false;
    }
    const DWORD stream = index_[kAudio];
    IMFMediaType* type = nullptr;
    const bool first = rate_ == 0;
    if ((first && (FAILED(reader_->SetStreamSelection(stream, TRUE)) ||
                   !setSubtype(reader_, stream, MFMediaType_Audio, MFAudioFormat_PCM))) ||
        FAILED(reader_->GetCurrentMediaType(stream, &type))) {
        reader_->SetStreamSelection(stream, FALSE);
        ended_[kAudio] = true;
        return false;
    }
    WaveFormat sound;
    sound.formatTag = kWaveFormatPcm;
    sound.channels = uint16_t(MFGetAttributeUINT32(type, MF_MT_AUDIO_NUM_CHANNELS, 0));
    sound.sampleRate = MFGetAttributeUINT32(type, MF_MT_AUDIO_SAMPLES_PER_SECOND, 0);
    sound.bitsPerSample = uint16_t(MFGetAttributeUINT32(type, MF_MT_AUDIO_BITS_PER_SAMPLE, 0));
    sound.blockAlign = uint16_t(MFGetAttributeUINT32(type, MF_MT_AUDIO_BLOCK_ALIGNMENT, 0));
    sound.bytesPerSecond = MFGetAttributeUINT32(type, MF_MT_AUDIO_AVG_BYTES_PER_SECOND, 0);
    release(type);
    if (sound.bitsPerSample != 16 || !playablePcm(sound)) {
        reader_->SetStreamSelection(stream, FALSE);
        ended_[kAudio] = true;
        return false;
    }
    sound_ = sound;
    if (first) {
        rate_ = sound.sampleRate;
    }
    return true;
}

// Reads the first sample of each stream: both count from the earlier one, unless an MP4's
// edit lists say where each starts.
void MfClip::takeOrigins(ByteSource& bytes) {
    const bool have[2] = {videoOn_ && fill(kVideo), audioOn_ && fill(kAudio)};
    int64_t earliest = INT64_MAX;
    for (int s = 0; s < 2; ++s) {
        if (have[s] && queued_[s].front().time < earliest) {
            earliest = queued_[s].front().time;
        }
    }
    origin_[kVideo] = origin_[kAudio] = earliest == INT64_MAX ? 0 : earliest;
    const IsoStarts edits = isoStarts(bytes);
    if (edits.video.found) {
        origin_[kVideo] = edits.video.originHns;
    }
    if (edits.audio.found) {
        origin_[kAudio] = edits.audio.originHns;
    }
}

bool MfClip::readNext() {
    if (ended_[kVideo] && ended_[kAudio]) {
        return false;
    }
    DWORD index = 0, flags = 0;
    LONGLONG time = 0;
    IMFSample* sample = nullptr;
    if (FAILED(reader_->ReadSample(DWORD(MF_SOURCE_READER_ANY_STREAM), 0, &index, &flags, &time,
                                   &sample)) ||
        (flags & MF_SOURCE_READERF_ERROR)) {
        release(sample);
        ended_[kVideo] = ended_[kAudio] = true;
        return false;
    }
    const bool ofVideo = present_[kVideo] && index == index_[kVideo];
    const bool ofAudio = present_[kAudio] && index == index_[kAudio];
    const bool video = ofVideo && !ended_[kVideo];
    const bool audio = ofAudio && !ended_[kAudio];
    if (flags & MF_SOURCE_READERF_CURRENTMEDIATYPECHANGED) {
        if (video) {
            configureVideo();
        } else if (audio) {
            configureAudio();
        }
    }
    if (sample != nullptr && (video || audio) && !ended_[video ? kVideo : kAudio]) {
        Queued q;
        q.sample = sample;
        q.time = time;
        LONGLONG duration = 0;
        sample->GetSampleDuration(&duration);
        q.duration = duration;
        if (video) {
            q.shape = shape_;
        } else {
            q.sound = sound_;
        }
        std::deque<Queued>& queue = queued_[video ? kVideo : kAudio];
        queue.push_back(q);
        sample = nullptr;
        // Sound nobody asks for (paused pictures, no device): the oldest goes.
        if (audio && queue.size() > kMostAudioQueued) {
            queue.front().sample->Release();
            queue.pop_front();
            audioMoved_ = true;
        }
    }
    release(sample);
    if (flags & MF_SOURCE_READERF_ENDOFSTREAM) {
        if (ofVideo) {
            ended_[kVideo] = true;
        } else if (ofAudio) {
            ended_[kAudio] = true;
        } else {
            ended_[kVideo] = ended_[kAudio] = true; // a stream it was not asked for: nothing more
        }
    }
    return !(ended_[kVideo] && ended_[kAudio]) || !queued_[kVideo].empty() ||
           !queued_[kAudio].empty();
}

bool MfClip::fill(Stream stream) {
    // Reading for the pictures drops the oldest sound beyond its limit (readNext); reading for
    // the sound stops at the pictures' limit.
    while (queued_[stream].empty() && !ended_[stream]) {
        if ((stream == kAudio && queued_[kVideo].size() >= kMostVideoQueued) || !readNext()) {
            break;
        }
    }
    return !queued_[stream].empty();
}

void MfClip::clearQueue(Stream stream) {
    for (Queued& q : queued_[stream]) {
        release(q.sample);
    }
    queued_[stream].clear();
}

void MfClip::clearQueues() {
    clearQueue(kVideo);
    clearQueue(kAudio);
}

// Samples first, then the reader, then Media Foundation's own shutdown, all on this thread. A
// reader released without the shutdown after it now and then takes the process down under Wine
// when it ends soon after. Each is let go on its own, so that one that faults (after a decoder
// fault, say) does not keep the others.
void MfClip::close() {
    runGuarded([&] { clearQueues(); });
    for (std::deque<Queued>& queue : queued_) {
        queue.clear();
    }
    lastFrame_.reset();
    if (!runGuarded([&] { release(reader_); })) {
        reader_ = nullptr;
    }
    buffered_.clear();
    shape_.reset();
    videoOn_ = audioOn_ = false;
    ended_[kVideo] = ended_[kAudio] = true;
    present_[kVideo] = present_[kAudio] = false;
    width_ = height_ = 0;
    rate_ = 0;
    audioMoved_ = true;
    bufferedFrom_ = 0;
    origin_[kVideo] = origin_[kAudio] = 0;
    lengthMs_ = 0;
    if (started_) {
        runGuarded([] { MFShutdown(); });
        started_ = false;
    }
}

int64_t MfClip::frameMs(int64_t hns) const {
    const int64_t ms = (hns - origin_[kVideo]) / kHnsPerMs;
    return ms < 0 ? 0 : ms;
}

std::shared_ptr<const VideoFrame> MfClip::nextFrame() {
    if (!videoOn_) {
        return nullptr;
    }
    if (!fill(kVideo)) {
        std::shared_ptr<const VideoFrame> last = lastFrame_;
        lastFrame_.reset();
        return last;
    }
    Queued q = queued_[kVideo].front();
    queued_[kVideo].pop_front();
    auto frame = std::make_shared<MfFrame>(q.sample, q.shape);
    q.sample->Release();
    frame->start = frameMs(q.time);
    const int64_t length = q.duration > 0 ? q.duration / kHnsPerMs : framePeriodMs_;
    frame->end = frame->start + (length > 0 ? length : 1);
    return frame;
}

// The reader at ms: false when it refuses, and then nothing has moved.
bool MfClip::moveTo(int64_t ms) {
    // Both streams from where the earlier one shows ms. An MPEG program stream's positions count
    // from its start, though its timestamps do not.
    const int64_t earliest = origin_[kVideo] < origin_[kAudio] ? origin_[kVideo] : origin_[kAudio];
    if (!setPosition(reader_, ms * kHnsPerMs + (programStream_ ? 0 : earliest))) {
        return false;
    }
    clearQueues();
    lastFrame_.reset();
    ended_[kVideo] = !videoOn_;
    ended_[kAudio] = !audioOn_;
    audioMoved_ = true;
    if (programStream_ && fill(kVideo)) {
        // The first frame after a seek in an MPEG stream is stamped a frame early; the one after
        // it has its time right, so the first is put just before it.
        while (queued_[kVideo].size() < 2 && !ended_[kVideo] && readNext()) {
        }
        if (queued_[kVideo].size() >= 2) {
            Queued& first = queued_[kVideo][0];
            const int64_t duration =
                first.duration > 0 ? first.duration : int64_t(framePeriodMs_) * kHnsPerMs;
            const int64_t next = queued_[kVideo][1].time;
            if (next > first.time + duration) {
                first.time = next - duration;
            }
        }
    }
    return true;
}

// Nothing to show from ms on (a seek past the last group of pictures): the last frame instead,
// found by reading on from a little earlier.
void MfClip::findLastFrame(int64_t ms) {
    for (int64_t back = 1000; back <= 8000; back *= 2) {
        if (!moveTo(ms - back)) {
            return;
        }
        std::shared_ptr<const VideoFrame> last;
        for (std::shared_ptr<const VideoFrame> frame = nextFrame(); frame; frame = nextFrame()) {
            last = frame;
        }
        if (last || ms - back <= 0) {
            lastFrame_ = last;
            return;
        }
    }
}

// Reads the last second of the pictures to find where the last frame ends, then goes back to
// the first frame.
void MfClip::measureVideoEnd() {
    findLastFrame(lengthMs_);
    if (lastFrame_ && lastFrame_->end > lengthMs_ && lastFrame_->end <= kMaxMediaMs) {
        lengthMs_ = lastFrame_->end;
    }
    moveTo(0);
}

int64_t MfClip::seek(int64_t ms) {
    if (!moveTo(ms)) {
        return -1;
    }
    int64_t landed = ms;
    if (videoOn_) {
        // Frames that end by ms are not wanted: an exact seek starts at the frame showing there.
        while (fill(kVideo)) {
            Queued& first = queued_[kVideo].front();
            const int64_t period = first.duration > 0 ? first.duration / kHnsPerMs : framePeriodMs_;
            if (frameMs(first.time) + (period > 0 ? period : 1) > ms) {
                break;
            }
            Queued kept = first;
            queued_[kVideo].pop_front();
            if (!fill(kVideo)) {
                queued_[kVideo].push_front(kept); // the last frame stays
                break;
            }
            kept.sample->Release();
        }
        if (queued_[kVideo].empty()) {
            // Past the last group of pictures: the last frame, from where it starts if that is
            // not before ms; else playback ends.
            findLastFrame(ms);
            clearQueues();
            buffered_.clear();
            landed =
                lastFrame_ != nullptr && lastFrame_->start >= ms ? lastFrame_->start : lengthMs_;
        } else {
            const int64_t first = frameMs(queued_[kVideo].front().time);
            landed = first > ms ? first : ms;
        }
    } else if (audioOn_ && fill(kAudio)) {
        decodeQueuedAudio();
        if (!buffered_.empty()) {
            landed = unitsToMs(uint32_t(bufferedFrom_), 1, rate_);
        }
    }
    return landed > lengthMs_ ? lengthMs_ : landed;
}

void MfClip::decodeQueuedAudio() {
    Queued q = queued_[kAudio].front();
    queued_[kAudio].pop_front();
    if (audioMoved_) {
        // The first sample after an open or a seek: the sound goes on from where it starts.
        audioMoved_ = false;
        buffered_.clear();
        const int64_t ms = (q.time - origin_[kAudio]) / kHnsPerMs;
        bufferedFrom_ = msToUnits(ms < 0 ? 0 : ms, 1, rate_);
    }
    const WaveFormat& format = q.sound;
    withSampleBytes(q.sample, [&](const uint8_t* data, size_t length) {
        const int frames = int(length / format.blockAlign);
        std::vector<int16_t> stereo(size_t(frames) * 2);
        toStereo16(data, frames, 16, format.channels, stereo.data());
        if (format.sampleRate != rate_) {
            std::vector<int16_t> resampled;
            resampleStereo16(stereo.data(), frames, format.sampleRate, rate_, resampled);
            stereo.swap(resampled);
        }
        buffered_.insert(buffered_.end(), stereo.begin(), stereo.end());
        return true;
    });
    q.sample->Release();
}

int64_t MfClip::bufferedEnd() const {
    return bufferedFrom_ + int64_t(buffered_.size()) / 2;
}

void MfClip::discardAudioBefore(int64_t frame) {
    const int64_t drop = (frame < bufferedEnd() ? frame : bufferedEnd()) - bufferedFrom_;
    if (drop > 0) {
        buffered_.erase(buffered_.begin(), buffered_.begin() + drop * 2);
        bufferedFrom_ += drop;
    }
}

int MfClip::readAudio(int64_t first, int count, std::vector<int16_t>& stereo) {
    stereo.clear();
    if (!audioOn_ || count <= 0 || first < 0) {
        return 0;
    }
    while (bufferedEnd() < first + count && fill(kAudio)) {
        decodeQueuedAudio();
    }
    const int64_t end = bufferedEnd() < first + count ? bufferedEnd() : first + count;
    if (end <= first) {
        return 0;
    }
    const int frames = int(end - first);
    stereo.assign(size_t(frames) * 2, 0);
    // Frames before the decoded sound (a seek that landed late) stay silent.
    const int64_t from = first > bufferedFrom_ ? first : bufferedFrom_;
    if (end > from) {
        std::memcpy(stereo.data() + (from - first) * 2,
                    buffered_.data() + (from - bufferedFrom_) * 2, size_t(end - from) * 4);
    }
    // Kept a while: a pause drops what the device held, and the resume asks for it again.
    discardAudioBefore(end - int64_t(rate_) * kAudioKeepMs / 1000);
    return frames;
}

} // namespace standin
