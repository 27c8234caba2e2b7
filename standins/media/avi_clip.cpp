#include "avi_clip.h"

#include "pcm_channels.h"

namespace standin {
namespace {

int64_t streamTimeMs(const AVISTREAMINFOA& info, int64_t samples) {
    if (info.dwRate == 0) {
        return 0;
    }
    return samples * int64_t(info.dwScale) * 1000 / int64_t(info.dwRate);
}

} // namespace

AviClip::~AviClip() {
    close();
}

bool AviClip::open(const char* path) {
    close();
    if (AVIFileOpenA(&file_, path, OF_READ | OF_SHARE_DENY_WRITE, nullptr) != 0) {
        file_ = nullptr;
        return false;
    }
    const bool videoOk = openVideo();
    openAudio();
    if (!videoOk || (!hasVideo() && !hasAudio())) {
        close();
        return false;
    }
    lengthMs_ = hasVideo() ? streamTimeMs(videoInfo_, videoInfo_.dwLength)
                           : streamTimeMs(audioInfo_, audioInfo_.dwLength);
    return true;
}

// False only when there is a video stream that cannot be decoded.
bool AviClip::openVideo() {
    if (AVIFileGetStream(file_, &video_, streamtypeVIDEO, 0) != 0) {
        video_ = nullptr;
        return true;
    }
    if (AVIStreamInfoA(video_, &videoInfo_, sizeof videoInfo_) != 0 || videoInfo_.dwRate == 0) {
        return false;
    }
    // The stream's own format first (keeps 8-bit pictures palettised), else ask for 24-bit.
    frames_ = AVIStreamGetFrameOpen(video_, nullptr);
    if (frames_ == nullptr) {
        frames_ = AVIStreamGetFrameOpen(
            video_, reinterpret_cast<LPBITMAPINFOHEADER>(AVIGETFRAMEF_BESTDISPLAYFMT));
    }
    if (frames_ == nullptr) {
        return false;
    }
    width_ = videoInfo_.rcFrame.right - videoInfo_.rcFrame.left;
    height_ = videoInfo_.rcFrame.bottom - videoInfo_.rcFrame.top;
    if (const BITMAPINFOHEADER* first = frame(0)) {
        width_ = first->biWidth;
        height_ = first->biHeight < 0 ? -first->biHeight : first->biHeight;
    }
    const int64_t period = streamTimeMs(videoInfo_, 1);
    framePeriodMs_ = period > 0 ? int(period) : 1;
    return width_ > 0 && height_ > 0;
}

bool AviClip::openAudio() {
    if (AVIFileGetStream(file_, &audio_, streamtypeAUDIO, 0) != 0) {
        audio_ = nullptr;
        return false;
    }
    LONG size = 0;
    AVIStreamReadFormat(audio_, AVIStreamStart(audio_), nullptr, &size);
    std::vector<uint8_t> format(
        size_t(size > LONG(sizeof(WAVEFORMATEX)) ? size : sizeof(WAVEFORMATEX)));
    const bool pcm =
        size >= LONG(sizeof(PCMWAVEFORMAT)) &&
        AVIStreamReadFormat(audio_, AVIStreamStart(audio_), format.data(), &size) == 0 &&
        AVIStreamInfoA(audio_, &audioInfo_, sizeof audioInfo_) == 0;
    const auto* wave = reinterpret_cast<const WAVEFORMATEX*>(format.data());
    if (!pcm || wave->wFormatTag != WAVE_FORMAT_PCM || wave->nChannels < 1 ||
        (wave->wBitsPerSample != 8 && wave->wBitsPerSample != 16) || wave->nSamplesPerSec == 0) {
        AVIStreamRelease(audio_);
        audio_ = nullptr;
        return false;
    }
    audioRate_ = int(wave->nSamplesPerSec);
    audioChannels_ = wave->nChannels;
    audioBits_ = wave->wBitsPerSample;
    audioBlock_ = audioChannels_ * audioBits_ / 8;
    return true;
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
    width_ = height_ = 0;
    lengthMs_ = 0;
    audioRate_ = 0;
}

int64_t AviClip::frameIndexAt(int64_t ms) const {
    if (!hasVideo() || videoInfo_.dwLength == 0) {
        return 0;
    }
    int64_t index = ms * int64_t(videoInfo_.dwRate) / (int64_t(videoInfo_.dwScale) * 1000);
    if (index < 0) {
        index = 0;
    }
    if (index >= int64_t(videoInfo_.dwLength)) {
        index = int64_t(videoInfo_.dwLength) - 1;
    }
    return index;
}

const BITMAPINFOHEADER* AviClip::frame(int64_t index) {
    if (frames_ == nullptr) {
        return nullptr;
    }
    return static_cast<const BITMAPINFOHEADER*>(
        AVIStreamGetFrame(frames_, LONG(int64_t(videoInfo_.dwStart) + index)));
}

int AviClip::readAudio(int64_t first, int count, std::vector<int16_t>& stereo) {
    stereo.clear();
    if (audio_ == nullptr || count <= 0 || first < 0) {
        return 0;
    }
    // Audio samples of a PCM stream are its blocks (sample frames).
    const int64_t available = int64_t(audioInfo_.dwLength) - first;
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
    const int frames = samples > 0 ? int(samples) : int(bytes / audioBlock_);
    stereo.resize(size_t(frames) * 2);
    toStereo16(audioBuffer_.data(), frames, audioBits_, audioChannels_, stereo.data());
    return frames;
}

} // namespace standin
