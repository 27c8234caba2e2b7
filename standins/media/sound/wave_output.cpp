#include "media/sound/wave_output.h"

#include <cstring>

namespace standin {

bool WaveOutput::open(int sampleRate) {
    close();
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = DWORD(sampleRate);
    format.wBitsPerSample = 16;
    format.nBlockAlign = 4;
    format.nAvgBytesPerSec = DWORD(sampleRate) * 4;
    if (waveOutOpen(&device_, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
        device_ = nullptr;
        return false;
    }
    rate_ = sampleRate;
    lastCount_ = 0;
    wraps_ = 0;
    for (int i = 0; i < kBuffers; ++i) {
        data_[i].assign(size_t(framesPerBuffer()) * 2, 0);
        headers_[i] = WAVEHDR{};
        headers_[i].lpData = reinterpret_cast<LPSTR>(data_[i].data());
        headers_[i].dwBufferLength = DWORD(data_[i].size() * sizeof(int16_t));
        waveOutPrepareHeader(device_, &headers_[i], sizeof(WAVEHDR));
        // Prepared and not queued: free.
        headers_[i].dwFlags |= WHDR_DONE;
    }
    return true;
}

void WaveOutput::close() {
    if (device_ == nullptr) {
        return;
    }
    waveOutReset(device_);
    for (WAVEHDR& header : headers_) {
        header.dwBufferLength = DWORD(framesPerBuffer()) * 4;
        waveOutUnprepareHeader(device_, &header, sizeof(WAVEHDR));
    }
    waveOutClose(device_);
    device_ = nullptr;
    rate_ = 0;
}

int WaveOutput::freeBuffer() const {
    for (int i = 0; i < kBuffers; ++i) {
        if (headers_[i].dwFlags & WHDR_DONE) {
            return i;
        }
    }
    return -1;
}

bool WaveOutput::hasFreeBuffer() const {
    return device_ != nullptr && freeBuffer() >= 0;
}

bool WaveOutput::write(const int16_t* stereo, int frames) {
    const int i = device_ != nullptr ? freeBuffer() : -1;
    if (i < 0 || frames <= 0) {
        return false;
    }
    if (frames > framesPerBuffer()) {
        frames = framesPerBuffer();
    }
    std::memcpy(data_[i].data(), stereo, size_t(frames) * 4);
    headers_[i].dwBufferLength = DWORD(frames) * 4;
    headers_[i].dwFlags &= ~DWORD(WHDR_DONE);
    if (waveOutWrite(device_, &headers_[i], sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
        headers_[i].dwFlags |= WHDR_DONE;
        return false;
    }
    return true;
}

void WaveOutput::reset() {
    if (device_ != nullptr) {
        waveOutReset(device_);
    }
    lastCount_ = 0;
    wraps_ = 0;
}

int64_t WaveOutput::playedFrames() {
    if (device_ == nullptr) {
        return -1;
    }
    MMTIME time{};
    time.wType = TIME_SAMPLES;
    if (waveOutGetPosition(device_, &time, sizeof time) != MMSYSERR_NOERROR) {
        return -1;
    }
    uint32_t count = 0;
    if (time.wType == TIME_SAMPLES) {
        count = time.u.sample;
    } else if (time.wType == TIME_BYTES) {
        count = time.u.cb / 4;
    } else {
        return -1;
    }
    if (count < lastCount_) {
        ++wraps_;
    }
    lastCount_ = count;
    return wraps_ * (int64_t(1) << 32) + count;
}

} // namespace standin
