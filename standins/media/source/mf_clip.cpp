#include "media/source/mf_clip.h"

#include "media/sound/pcm_channels.h"
#include "media/source/stream_time.h"

#include <windows.h>
#include <mfapi.h>
#include <mferror.h>
#include <mfidl.h>
#include <mfreadwrite.h>

#include <cstring>

namespace standin {
namespace {

constexpr DWORD kVideo = DWORD(MF_SOURCE_READER_FIRST_VIDEO_STREAM);
constexpr DWORD kAudio = DWORD(MF_SOURCE_READER_FIRST_AUDIO_STREAM);
constexpr int64_t kHnsPerMs = 10000;
// A position further ahead of the picture than this is sought to, not decoded up to.
constexpr int64_t kSeekAheadMs = 1000;
// Sound asked for further from what is decoded than this is sought to.
constexpr int64_t kAudioGapMs = 500;

template <class T> void release(T*& object) {
    if (object != nullptr) {
        object->Release();
        object = nullptr;
    }
}

// A reader over a byte stream of its own, every stream deselected.
IMFSourceReader* openReader(ByteSource& bytes) {
    IMFByteStream* stream = bytes.openStream();
    if (stream == nullptr) {
        return nullptr;
    }
    IMFSourceReader* reader = nullptr;
    const bool opened = SUCCEEDED(MFCreateSourceReaderFromByteStream(stream, nullptr, &reader));
    release(stream);
    if (opened && FAILED(reader->SetStreamSelection(DWORD(MF_SOURCE_READER_ALL_STREAMS), FALSE))) {
        release(reader);
    }
    return reader;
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

// Selects the stream, if the file has it, for decoding to the subtype.
bool selectStream(IMFSourceReader* reader, DWORD stream, const GUID& major, const GUID& subtype) {
    IMFMediaType* native = nullptr;
    const bool present = SUCCEEDED(reader->GetNativeMediaType(stream, 0, &native));
    release(native);
    if (present && SUCCEEDED(reader->SetStreamSelection(stream, TRUE)) &&
        setSubtype(reader, stream, major, subtype)) {
        return true;
    }
    reader->SetStreamSelection(stream, FALSE);
    return false;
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

void setPosition(IMFSourceReader* reader, int64_t ms) {
    PROPVARIANT position;
    PropVariantInit(&position);
    position.vt = VT_I8;
    position.hVal.QuadPart = (ms < 0 ? 0 : ms) * kHnsPerMs;
    reader->SetCurrentPosition(GUID_NULL, position);
}

// Reads the next sample of the stream; false at its end or on a failure, which ends it too.
bool readSample(IMFSourceReader* reader, DWORD stream, IMFSample*& sample, int64_t& time) {
    for (;;) {
        DWORD flags = 0;
        LONGLONG timestamp = 0;
        sample = nullptr;
        if (FAILED(reader->ReadSample(stream, 0, nullptr, &flags, &timestamp, &sample)) ||
            (flags & (MF_SOURCE_READERF_ENDOFSTREAM | MF_SOURCE_READERF_ERROR))) {
            release(sample);
            return false;
        }
        if (sample != nullptr) {
            time = timestamp;
            return true;
        }
        // A gap or a change of format announced without a sample: read on.
    }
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

int64_t msFrom(int64_t hns, int64_t origin) {
    const int64_t ms = (hns - origin) / kHnsPerMs;
    return ms < 0 ? 0 : ms;
}

// An MPEG program stream begins with a pack header. Its length is only estimated by the reader
// (from timestamps near the end; it comes out a few frames short).
bool startsAsProgramStream(ByteSource& bytes) {
    uint8_t start[4] = {};
    return bytes.readHead(start, sizeof start) == sizeof start && start[0] == 0 && start[1] == 0 &&
           start[2] == 1 && start[3] == 0xBA;
}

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
    video_ = openReader(bytes);
    videoOn_ = video_ != nullptr && configureVideo() && startVideo();
    if (!videoOn_) {
        release(video_);
    }
    audio_ = openReader(bytes);
    audioOn_ = audio_ != nullptr && configureAudio() && startAudio();
    if (!audioOn_) {
        release(audio_);
    }
    if (!videoOn_ && !audioOn_) {
        close();
        return false;
    }
    lengthMs_ = durationMs(videoOn_ ? video_ : audio_);
    if (videoOn_ && startsAsProgramStream(bytes)) {
        measureVideoEnd();
    }
    return true;
}

bool MfClip::configureVideo() {
    const struct {
        const GUID& subtype;
        YuvFormat format;
    } offers[] = {{MFVideoFormat_I420, YuvFormat::I420},
                  {MFVideoFormat_NV12, YuvFormat::NV12},
                  {MFVideoFormat_YV12, YuvFormat::YV12},
                  {MFVideoFormat_YUY2, YuvFormat::YUY2}};
    bool set = false;
    for (const auto& offer : offers) {
        if (selectStream(video_, kVideo, MFMediaType_Video, offer.subtype)) {
            format_ = offer.format;
            set = true;
            break;
        }
    }
    IMFMediaType* type = nullptr;
    if (!set || FAILED(video_->GetCurrentMediaType(kVideo, &type))) {
        video_->SetStreamSelection(kVideo, FALSE);
        return false;
    }
    UINT32 width = 0, height = 0, numerator = 0, denominator = 0;
    MFGetAttributeSize(type, MF_MT_FRAME_SIZE, &width, &height);
    MFGetAttributeRatio(type, MF_MT_FRAME_RATE, &numerator, &denominator);
    const UINT32 stride = MFGetAttributeUINT32(type, MF_MT_DEFAULT_STRIDE, 0);
    matrix_ = MFGetAttributeUINT32(type, MF_MT_YUV_MATRIX, MFVideoTransferMatrix_BT601) ==
                      MFVideoTransferMatrix_BT709
                  ? YuvMatrix::Bt709
                  : YuvMatrix::Bt601;
    MFVideoArea aperture{};
    const bool cropped =
        SUCCEEDED(type->GetBlob(MF_MT_MINIMUM_DISPLAY_APERTURE, reinterpret_cast<UINT8*>(&aperture),
                                sizeof aperture, nullptr));
    release(type);
    codedWidth_ = int(width);
    codedHeight_ = int(height);
    lumaStride_ = int32_t(stride) > 0 ? stride : 0;
    width_ = codedWidth_;
    height_ = codedHeight_;
    // Only an aperture at the top-left corner: the rows below or right of it are cut off.
    if (cropped && aperture.OffsetX.value == 0 && aperture.OffsetY.value == 0 &&
        aperture.Area.cx > 0 && aperture.Area.cy > 0 && aperture.Area.cx <= codedWidth_ &&
        aperture.Area.cy <= codedHeight_) {
        width_ = aperture.Area.cx;
        height_ = aperture.Area.cy;
    }
    if (numerator != 0 && denominator != 0) {
        const int64_t period = int64_t(denominator) * 1000 / numerator;
        framePeriodMs_ = period > 0 ? int(period) : 1;
    }
    const bool sized = width_ > 0 && height_ > 0 && width_ <= kMaxDibSide && height_ <= kMaxDibSide;
    if (!sized) {
        video_->SetStreamSelection(kVideo, FALSE);
        width_ = height_ = 0;
    }
    return sized;
}

// The first picture: where the stream's time starts, and ready to show once open.
bool MfClip::startVideo() {
    videoOrigin_ = 0;
    if (readVideoSample()) {
        videoOrigin_ = currentStart_ * kHnsPerMs;
        currentEnd_ -= currentStart_;
        currentStart_ = 0;
        if (convertCurrent()) {
            return true;
        }
    }
    releaseCurrent();
    video_->SetStreamSelection(kVideo, FALSE);
    width_ = height_ = 0;
    return false;
}

bool MfClip::configureAudio() {
    IMFMediaType* type = nullptr;
    if (!selectStream(audio_, kAudio, MFMediaType_Audio, MFAudioFormat_PCM) ||
        FAILED(audio_->GetCurrentMediaType(kAudio, &type))) {
        audio_->SetStreamSelection(kAudio, FALSE);
        return false;
    }
    sound_ = WaveFormat();
    sound_.formatTag = kWaveFormatPcm;
    sound_.channels = uint16_t(MFGetAttributeUINT32(type, MF_MT_AUDIO_NUM_CHANNELS, 0));
    sound_.sampleRate = MFGetAttributeUINT32(type, MF_MT_AUDIO_SAMPLES_PER_SECOND, 0);
    sound_.bitsPerSample = uint16_t(MFGetAttributeUINT32(type, MF_MT_AUDIO_BITS_PER_SAMPLE, 0));
    sound_.blockAlign = uint16_t(MFGetAttributeUINT32(type, MF_MT_AUDIO_BLOCK_ALIGNMENT, 0));
    sound_.bytesPerSecond = MFGetAttributeUINT32(type, MF_MT_AUDIO_AVG_BYTES_PER_SECOND, 0);
    release(type);
    if (sound_.bitsPerSample != 16 || !playablePcm(sound_)) {
        audio_->SetStreamSelection(kAudio, FALSE);
        return false;
    }
    return true;
}

// The first sound sample: where the stream's time starts.
bool MfClip::startAudio() {
    IMFSample* sample = nullptr;
    if (!readSample(audio_, kAudio, sample, audioOrigin_)) {
        audio_->SetStreamSelection(kAudio, FALSE);
        return false;
    }
    buffered_.clear();
    bufferedFrom_ = 0;
    appendAudio(sample);
    release(sample);
    return true;
}

// Reads the last second of the pictures to find where the last frame ends, then goes back to
// the first frame.
void MfClip::measureVideoEnd() {
    showLastFrame(lengthMs_);
    if (currentEnd_ > lengthMs_ && currentEnd_ <= kMaxMediaMs) {
        lengthMs_ = currentEnd_;
    }
    moveTo(0);
    convertCurrent();
}

// Samples first, then the readers, then Media Foundation's own shutdown, all on this thread. A
// reader released without the shutdown after it now and then takes the process down under Wine
// when it ends soon after.
void MfClip::close() {
    releaseCurrent();
    dropNext();
    release(video_);
    release(audio_);
    dib_.clear();
    picture_ = Picture();
    buffered_.clear();
    videoOn_ = audioOn_ = false;
    width_ = height_ = 0;
    videoEnded_ = audioEnded_ = handedOut_ = audioMoved_ = false;
    holdFrom_ = -1;
    lengthMs_ = 0;
    if (started_) {
        MFShutdown();
        started_ = false;
    }
}

void MfClip::releaseCurrent() {
    release(current_);
    converted_ = false;
}

void MfClip::dropNext() {
    release(next_);
}

void MfClip::moveTo(int64_t ms) {
    dropNext();
    setPosition(video_, ms);
    videoEnded_ = false;
    handedOut_ = false;
    holdFrom_ = ms;
    if (!readVideoSample()) {
        showLastFrame(ms);
        return;
    }
    // The first frame after a seek in an MPEG stream is stamped a frame early; the one after it
    // has its time right, so the first is put just before it.
    if (readVideo(next_, nextStart_, nextEnd_) && nextStart_ > currentEnd_) {
        const int64_t duration = currentEnd_ - currentStart_;
        currentStart_ = nextStart_ - duration;
        currentEnd_ = nextStart_;
    }
}

void MfClip::seekAudio(int64_t frame) {
    setPosition(audio_, unitsToMs(uint32_t(frame), 1, sound_.sampleRate));
    audioEnded_ = false;
    buffered_.clear();
    bufferedFrom_ = frame;
    audioMoved_ = true;
    readAudioSample();
}

// Nothing to show from ms on (a seek past the last group of pictures): the last frame instead,
// found by reading on from a little earlier.
void MfClip::showLastFrame(int64_t ms) {
    for (int64_t back = 1000; back <= 8000; back *= 2) {
        dropNext();
        setPosition(video_, ms - back);
        videoEnded_ = false;
        if (readVideoSample()) {
            while (readVideoSample()) {
            }
            return;
        }
        if (ms - back <= 0) {
            return;
        }
    }
}

bool MfClip::readVideoSample() {
    if (next_ != nullptr) {
        releaseCurrent();
        current_ = next_;
        currentStart_ = nextStart_;
        currentEnd_ = nextEnd_;
        next_ = nullptr;
        return true;
    }
    IMFSample* sample = nullptr;
    int64_t start = 0, end = 0;
    if (videoEnded_ || !readVideo(sample, start, end)) {
        videoEnded_ = true;
        return false;
    }
    releaseCurrent();
    current_ = sample;
    currentStart_ = start;
    currentEnd_ = end;
    return true;
}

bool MfClip::readVideo(IMFSample*& sample, int64_t& start, int64_t& end) {
    int64_t time = 0;
    if (!readSample(video_, kVideo, sample, time)) {
        return false;
    }
    LONGLONG duration = 0;
    sample->GetSampleDuration(&duration);
    start = msFrom(time, videoOrigin_);
    const int64_t length = duration > 0 ? duration / kHnsPerMs : framePeriodMs_;
    end = start + (length > 0 ? length : 1);
    return true;
}

bool MfClip::convertCurrent() {
    if (current_ == nullptr) {
        return false;
    }
    if (converted_) {
        return true;
    }
    const uint32_t stride = dibStride(width_, 24);
    const size_t bytes = 40 + size_t(stride) * size_t(height_);
    const bool done = withSampleBytes(current_, [&](const uint8_t* data, size_t length) {
        YuvPlanes planes;
        if (!yuvLayout(format_, codedWidth_, codedHeight_, lumaStride_, length, planes)) {
            return false;
        }
        dib_.assign(bytes, 0);
        BITMAPINFOHEADER header{};
        header.biSize = 40;
        header.biWidth = width_;
        header.biHeight = height_;
        header.biPlanes = 1;
        header.biBitCount = 24;
        header.biCompression = BI_RGB;
        header.biSizeImage = stride * uint32_t(height_);
        std::memcpy(dib_.data(), &header, sizeof header);
        yuvToBgr(format_, matrix_, data, planes, width_, height_, dib_.data() + 40, stride);
        return true;
    });
    converted_ = done && checkPackedDib(dib_.data(), dib_.size(), picture_.parts);
    picture_.dib = converted_ ? dib_.data() : nullptr;
    return converted_;
}

bool MfClip::pictureAt(int64_t ms, bool again, Picture& picture) {
    if (!videoOn_) {
        return false;
    }
    // Before the frame a seek landed on, from where it was sought, that frame shows.
    const bool waitingForLanding = holdFrom_ >= 0 && ms >= holdFrom_ && ms < currentStart_;
    if (ms >= currentStart_) {
        holdFrom_ = -1;
    }
    const bool farAhead = ms >= currentEnd_ + kSeekAheadMs && !videoEnded_;
    if ((ms < currentStart_ && !waitingForLanding) || farAhead) {
        moveTo(ms);
    }
    bool moved = false;
    while (ms >= currentEnd_ && readVideoSample()) {
        moved = true;
    }
    if (!moved && !again && handedOut_) {
        return false;
    }
    if (!convertCurrent()) {
        return false;
    }
    handedOut_ = true;
    picture = picture_;
    return true;
}

int64_t MfClip::seek(int64_t ms) {
    int64_t landed = ms;
    if (videoOn_) {
        moveTo(ms);
        // Past the last frame that can start playback, playback ends.
        landed = currentStart_ >= ms ? currentStart_ : lengthMs_;
    }
    if (audioOn_) {
        seekAudio(msToUnits(landed, 1, sound_.sampleRate));
        if (!videoOn_ && !buffered_.empty()) {
            landed = unitsToMs(uint32_t(bufferedFrom_), 1, sound_.sampleRate);
        }
    }
    return landed > lengthMs_ ? lengthMs_ : landed;
}

bool MfClip::readAudioSample() {
    IMFSample* sample = nullptr;
    int64_t time = 0;
    if (audioEnded_ || !readSample(audio_, kAudio, sample, time)) {
        audioEnded_ = true;
        return false;
    }
    if (audioMoved_) {
        // The first sample after a seek: the sound goes on from where it starts.
        audioMoved_ = false;
        buffered_.clear();
        bufferedFrom_ = msToUnits(msFrom(time, audioOrigin_), 1, sound_.sampleRate);
    }
    appendAudio(sample);
    release(sample);
    return true;
}

void MfClip::appendAudio(IMFSample* sample) {
    const size_t channels = sound_.channels;
    withSampleBytes(sample, [&](const uint8_t* data, size_t length) {
        const size_t values = length / 2 / channels * channels;
        const size_t at = buffered_.size();
        buffered_.resize(at + values);
        std::memcpy(buffered_.data() + at, data, values * 2);
        return true;
    });
}

int64_t MfClip::bufferedEnd() const {
    return bufferedFrom_ + int64_t(buffered_.size()) / sound_.channels;
}

void MfClip::discardAudioBefore(int64_t frame) {
    const int64_t drop = (frame < bufferedEnd() ? frame : bufferedEnd()) - bufferedFrom_;
    if (drop > 0) {
        buffered_.erase(buffered_.begin(), buffered_.begin() + drop * sound_.channels);
        bufferedFrom_ += drop;
    }
}

int MfClip::readAudio(int64_t first, int count, std::vector<int16_t>& stereo) {
    stereo.clear();
    if (!audioOn_ || count <= 0 || first < 0) {
        return 0;
    }
    const int64_t gap = int64_t(sound_.sampleRate) * kAudioGapMs / 1000;
    if (first < bufferedFrom_ - gap || (first > bufferedEnd() + gap && !audioEnded_)) {
        seekAudio(first);
    }
    while (bufferedEnd() < first + count && readAudioSample()) {
        discardAudioBefore(first);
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
        const auto* source = reinterpret_cast<const uint8_t*>(
            buffered_.data() + (from - bufferedFrom_) * sound_.channels);
        toStereo16(source, int(end - from), 16, int(sound_.channels),
                   stereo.data() + (from - first) * 2);
    }
    // What was asked for is used: keep only what comes after it.
    discardAudioBefore(end);
    return frames;
}

} // namespace standin
