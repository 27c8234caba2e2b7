#include "media/source/avi_clip.h"

#include "media/picture/dib_layout.h"
#include "media/picture/picture_levels.h"
#include "media/picture/scale_picture.h"
#include "media/source/avi_header.h"
#include "media/sound/pcm_channels.h"
#include "media/source/stream_time.h"
#include "media/sound/wav_format.h"

#include <cstring>

namespace standin {
namespace {

// Enough of a WAV file's beginning to hold its format chunk behind any usual metadata.
constexpr DWORD kHeadBytes = 65536;

int64_t streamTimeMs(const AVISTREAMINFOA& info, uint32_t units) {
    return unitsToMs(units, info.dwScale, info.dwRate);
}

// avifil32 reads WAV files with a divide by the block size and trusts every other field too: a
// WAV file reaches it only when its format chunk is PCM that the sound path plays. PCM that it
// does not play is broken; other codings are for another reader. The length comes from the
// data chunk's header, which may claim more than the file holds: `frames` receives the sample
// frames really there (unchanged for other files). An AVI file that ends inside its own header
// list is broken too: avifil32 refuses it, and a source reader may wait long for the rest.
AviClip::StreamCheck checkRiffHeader(const char* path, uint64_t& frames) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return AviClip::StreamCheck::Absent; // avifil32 says why it cannot open it
    }
    std::vector<uint8_t> head(kHeadBytes);
    DWORD read = 0;
    LARGE_INTEGER size{};
    const bool ok = ReadFile(file, head.data(), kHeadBytes, &read, nullptr) != 0 &&
                    GetFileSizeEx(file, &size) != 0;
    CloseHandle(file);
    if (ok && aviHeaderCut(head.data(), read, uint64_t(size.QuadPart))) {
        return AviClip::StreamCheck::Broken; // a source reader would wait for the rest in vain
    }
    WavFile wav;
    switch (ok ? readWavFile(head.data(), read, wav) : WavFileCheck::NotWav) {
    case WavFileCheck::NotWav:
        return AviClip::StreamCheck::Absent;
    case WavFileCheck::Playable:
        if (wav.hasData) {
            frames = wavSampleFrames(wav, uint64_t(size.QuadPart));
        }
        return AviClip::StreamCheck::Usable;
    case WavFileCheck::Unplayable:
        break;
    }
    const bool otherCoding = wav.format.formatTag != 0 && wav.format.formatTag != kWaveFormatPcm;
    return otherCoding ? AviClip::StreamCheck::Undecodable : AviClip::StreamCheck::Broken;
}

// Frames the index holds: avifil32 takes the stream header's count as it is.
uint32_t indexedFrames(PAVISTREAM stream, const AVISTREAMINFOA& info) {
    if (info.dwLength == 0) {
        return 0;
    }
    const LONG start = LONG(info.dwStart);
    const LONG claimedLast =
        LONG(int64_t(start) + info.dwLength - 1 > 0x7FFFFFFF ? 0x7FFFFFFF
                                                             : int64_t(start) + info.dwLength - 1);
    const LONG last = AVIStreamFindSample(stream, claimedLast, FIND_PREV | FIND_ANY);
    if (last >= start) {
        return uint32_t(last - start) + 1;
    }
    // Past its last sample Wine finds nothing at all: look for the last one it finds.
    if (AVIStreamFindSample(stream, start, FIND_PREV | FIND_ANY) < start) {
        return info.dwLength; // no index to go by
    }
    LONG found = start;
    LONG missing = claimedLast;
    while (missing - found > 1) {
        const LONG middle = found + (missing - found) / 2;
        if (AVIStreamFindSample(stream, middle, FIND_PREV | FIND_ANY) >= start) {
            found = middle;
        } else {
            missing = middle;
        }
    }
    return uint32_t(found - start) + 1;
}

// A frame of the clip, fetched from avifil32 when it is first drawn: a frame dropped for coming
// too late is never read.
class AviFrame final : public VideoFrame {
  public:
    AviFrame(AviClip& clip, int64_t index) : clip_(clip), index_(index) {}

    bool draw(const FrameTarget& target) const override {
        if (!fetch()) {
            return false;
        }
        if (drawPackedDib(dib_.data(), parts_, target)) {
            return true;
        }
        return drawable_.empty() ? false : drawPackedDib(drawable_.data(), drawableParts_, target);
    }

    bool packedDib(const PictureLevels& levels, std::vector<uint8_t>& dib) const override {
        if (!fetch()) {
            return false;
        }
        dib = dib_;
        applyLevelsToFrame(dib.data(), parts_, levels);
        return true;
    }

  private:
    bool fetch() const {
        if (!dib_.empty()) {
            return true;
        }
        const uint8_t* dib = clip_.frame(index_, parts_);
        if (dib == nullptr) {
            return false;
        }
        dib_.assign(dib, dib + parts_.total());
        reinterpret_cast<BITMAPINFOHEADER*>(dib_.data())->biSizeImage = parts_.image;
        if (!canScale(parts_.bitCount, parts_.compression)) {
            toBgrx(); // 16-bit and compressed layouts through GDI
        }
        return true;
    }

    void toBgrx() const {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = parts_.width;
        info.bmiHeader.biHeight = parts_.rows;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (dc != nullptr && bitmap != nullptr && bits != nullptr) {
            HGDIOBJ old = SelectObject(dc, bitmap);
            StretchDIBits(dc, 0, 0, parts_.width, parts_.rows, 0, 0, parts_.width, parts_.rows,
                          dib_.data() + parts_.header + parts_.colourTable,
                          reinterpret_cast<const BITMAPINFO*>(dib_.data()), DIB_RGB_COLORS,
                          SRCCOPY);
            GdiFlush();
            const size_t pixels = size_t(parts_.width) * size_t(parts_.rows) * 4;
            drawable_.resize(40 + pixels);
            info.bmiHeader.biSizeImage = DWORD(pixels);
            std::memcpy(drawable_.data(), &info.bmiHeader, 40);
            std::memcpy(drawable_.data() + 40, bits, pixels);
            SelectObject(dc, old);
            if (!checkPackedDib(drawable_.data(), drawable_.size(), drawableParts_)) {
                drawable_.clear();
            }
        }
        if (bitmap != nullptr) {
            DeleteObject(bitmap);
        }
        if (dc != nullptr) {
            DeleteDC(dc);
        }
    }

    AviClip& clip_;
    int64_t index_;
    mutable std::vector<uint8_t> dib_; // as avifil32 gave it
    mutable DibParts parts_;
    mutable std::vector<uint8_t> drawable_; // 32-bit, for layouts the scaling does not take
    mutable DibParts drawableParts_;
};

} // namespace

AviClip::~AviClip() {
    close();
}

AviOpen AviClip::open(const char* path) {
    close();
    uint64_t wavFrames = UINT64_MAX;
    switch (checkRiffHeader(path, wavFrames)) {
    case StreamCheck::Broken:
        return AviOpen::Refused;
    case StreamCheck::Undecodable:
        return AviOpen::NotMine;
    default:
        break;
    }
    AVIFileInit(); // counted: once for each open, undone by close
    initialised_ = true;
    if (AVIFileOpenA(&file_, path, OF_READ | OF_SHARE_DENY_WRITE, nullptr) != 0) {
        file_ = nullptr;
        close();
        return AviOpen::NotMine;
    }
    const StreamCheck video = openVideo();
    const StreamCheck audio = openAudio();
    // Broken headers end it here; what avifil32 has no decoder for goes to the next reader.
    const AviOpen verdict = video == StreamCheck::Broken        ? AviOpen::Refused
                            : video == StreamCheck::Usable      ? AviOpen::Opened
                            : video == StreamCheck::Undecodable ? AviOpen::NotMine
                            : audio == StreamCheck::Usable      ? AviOpen::Opened
                            : audio == StreamCheck::Broken      ? AviOpen::Refused
                                                                : AviOpen::NotMine;
    if (verdict != AviOpen::Opened) {
        close();
        return verdict;
    }
    if (hasAudio() && audioFrames_ > wavFrames) {
        audioFrames_ = uint32_t(wavFrames);
    }
    lengthMs_ = hasVideo() ? streamTimeMs(videoInfo_, videoFrames_)
                           : streamTimeMs(audioInfo_, audioFrames_);
    return AviOpen::Opened;
}

AviClip::StreamCheck AviClip::openVideo() {
    if (AVIFileGetStream(file_, &video_, streamtypeVIDEO, 0) != 0) {
        video_ = nullptr;
        return StreamCheck::Absent;
    }
    if (AVIStreamInfoA(video_, &videoInfo_, sizeof videoInfo_) != 0 || videoInfo_.dwRate == 0 ||
        videoInfo_.dwScale == 0) {
        return StreamCheck::Broken;
    }
    videoFrames_ = indexedFrames(video_, videoInfo_);
    LONG formatSize = 0;
    AVIStreamReadFormat(video_, AVIStreamStart(video_), nullptr, &formatSize);
    std::vector<uint8_t> format(size_t(formatSize > 0 ? formatSize : 0));
    if (formatSize < LONG(kMinDibHeader) ||
        AVIStreamReadFormat(video_, AVIStreamStart(video_), format.data(), &formatSize) != 0) {
        return StreamCheck::Broken;
    }
    formatBytes_ = uint64_t(formatSize);
    // The stream's own format first (keeps 8-bit pictures palettised), else ask for 24-bit.
    frames_ = AVIStreamGetFrameOpen(video_, nullptr);
    passThrough_ =
        frames_ != nullptr &&
        reinterpret_cast<const BITMAPINFOHEADER*>(format.data())->biCompression == BI_RGB;
    if (frames_ == nullptr) {
        frames_ = AVIStreamGetFrameOpen(
            video_, reinterpret_cast<LPBITMAPINFOHEADER>(AVIGETFRAMEF_BESTDISPLAYFMT));
    }
    if (frames_ == nullptr) {
        return StreamCheck::Undecodable;
    }
    width_ = videoInfo_.rcFrame.right - videoInfo_.rcFrame.left;
    height_ = videoInfo_.rcFrame.bottom - videoInfo_.rcFrame.top;
    DibParts first;
    if (frame(0, first) != nullptr) {
        width_ = first.width;
        height_ = first.rows;
    } else if (AVIStreamGetFrame(frames_, LONG(videoInfo_.dwStart)) != nullptr) {
        return StreamCheck::Broken; // a first frame that does not hold what its header claims
    }
    const int64_t period = streamTimeMs(videoInfo_, 1);
    framePeriodMs_ = period > 0 ? int(period) : 1;
    const bool sized = width_ > 0 && height_ > 0 && width_ <= kMaxDibSide && height_ <= kMaxDibSide;
    return sized ? StreamCheck::Usable : StreamCheck::Broken;
}

AviClip::StreamCheck AviClip::openAudio() {
    if (AVIFileGetStream(file_, &audio_, streamtypeAUDIO, 0) != 0) {
        audio_ = nullptr;
        return StreamCheck::Absent;
    }
    LONG size = 0;
    AVIStreamReadFormat(audio_, AVIStreamStart(audio_), nullptr, &size);
    std::vector<uint8_t> bytes(size_t(size > 0 ? size : 0));
    WaveFormat format;
    const bool read =
        size > 0 && AVIStreamReadFormat(audio_, AVIStreamStart(audio_), bytes.data(), &size) == 0 &&
        readWaveFormat(bytes.data(), size_t(size), format);
    const bool usable = read && playablePcm(format) &&
                        AVIStreamInfoA(audio_, &audioInfo_, sizeof audioInfo_) == 0 &&
                        audioInfo_.dwScale != 0 && audioInfo_.dwRate != 0;
    if (!usable) {
        AVIStreamRelease(audio_);
        audio_ = nullptr;
        return read && format.formatTag != kWaveFormatPcm ? StreamCheck::Undecodable
                                                          : StreamCheck::Broken;
    }
    audioRate_ = int(format.sampleRate);
    audioChannels_ = format.channels;
    audioBits_ = format.bitsPerSample;
    audioBlock_ = format.blockAlign;
    audioFrames_ = audioInfo_.dwLength;
    return StreamCheck::Usable;
}

void AviClip::close() {
    if (frames_ != nullptr) {
        AVIStreamGetFrameClose(frames_);
        frames_ = nullptr;
    }
    if (video_ != nullptr) {
        AVIStreamRelease(video_);
        video_ = nullptr;
    }
    if (audio_ != nullptr) {
        AVIStreamRelease(audio_);
        audio_ = nullptr;
    }
    if (file_ != nullptr) {
        AVIFileRelease(file_);
        file_ = nullptr;
    }
    if (initialised_) {
        AVIFileExit();
        initialised_ = false;
    }
    passThrough_ = false;
    formatBytes_ = 0;
    width_ = height_ = 0;
    nextIndex_ = 0;
    videoFrames_ = audioFrames_ = 0;
    lengthMs_ = 0;
    audioRate_ = 0;
}

int64_t AviClip::frameIndexAt(int64_t ms) const {
    if (!hasVideo() || videoFrames_ == 0) {
        return 0;
    }
    const int64_t index = msToUnits(ms, videoInfo_.dwScale, videoInfo_.dwRate);
    return index >= int64_t(videoFrames_) ? int64_t(videoFrames_) - 1 : index;
}

std::shared_ptr<const VideoFrame> AviClip::nextFrame() {
    if (!hasVideo() || nextIndex_ >= int64_t(videoFrames_)) {
        return nullptr;
    }
    auto next = std::make_shared<AviFrame>(*this, nextIndex_);
    next->start = streamTimeMs(videoInfo_, uint32_t(nextIndex_));
    next->end = streamTimeMs(videoInfo_, uint32_t(nextIndex_ + 1));
    if (next->end <= next->start) {
        next->end = next->start + 1;
    }
    ++nextIndex_;
    return next;
}

int64_t AviClip::seek(int64_t ms) {
    nextIndex_ = frameIndexAt(ms);
    return ms;
}

const uint8_t* AviClip::frame(int64_t index, DibParts& parts) {
    parts = DibParts();
    if (frames_ == nullptr) {
        return nullptr;
    }
    const auto* dib = static_cast<const uint8_t*>(
        AVIStreamGetFrame(frames_, LONG(int64_t(videoInfo_.dwStart) + index)));
    if (dib == nullptr) {
        return nullptr;
    }
    // A passed-through frame is the stream's format with the bytes read behind it, and
    // biSizeImage says how many were read; a decoder's picture accounts for itself.
    const uint64_t held =
        passThrough_ ? formatBytes_ + reinterpret_cast<const BITMAPINFOHEADER*>(dib)->biSizeImage
                     : dibClaimedBytes(dib, kMinDibHeader);
    return checkPackedDib(dib, held, parts) ? dib : nullptr;
}

int AviClip::readAudio(int64_t first, int count, std::vector<int16_t>& stereo) {
    stereo.clear();
    if (audio_ == nullptr || count <= 0 || first < 0) {
        return 0;
    }
    // Audio samples of a PCM stream are its blocks (sample frames).
    const int64_t available = int64_t(audioFrames_) - first;
    if (available <= 0) {
        return 0;
    }
    if (count > available) {
        count = int(available);
    }
    audioBuffer_.resize(size_t(count) * size_t(audioBlock_));
    LONG bytes = 0;
    LONG samples = 0;
    if (AVIStreamRead(audio_, LONG(int64_t(audioInfo_.dwStart) + first), count, audioBuffer_.data(),
                      LONG(audioBuffer_.size()), &bytes, &samples) != 0) {
        return 0;
    }
    // Only whole sample frames that were read, whatever the count says.
    int frames = bytes > 0 ? int(bytes / audioBlock_) : 0;
    if (samples > 0 && samples < frames) {
        frames = int(samples);
    }
    if (frames > count) {
        frames = count;
    }
    stereo.resize(size_t(frames) * 2);
    toStereo16(audioBuffer_.data(), frames, audioBits_, audioChannels_, stereo.data());
    return frames;
}

} // namespace standin
