// 16-bit stereo output through waveOut with a small ring of buffers the caller fills. What the
// device says it has played keeps the player's clock on the sound (sound_clock.h), when the
// device is paced like real hardware (a null sound device plays several times faster).
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <cstdint>
#include <vector>

namespace standin {

class WaveOutput {
  public:
    static constexpr int kBuffers = 8;
    static constexpr int kBufferMs = 50;

    WaveOutput() = default;
    ~WaveOutput() { close(); }
    WaveOutput(const WaveOutput&) = delete;
    WaveOutput& operator=(const WaveOutput&) = delete;

    // False when there is no device (waveOutOpen fails with no sound device).
    bool open(int sampleRate);
    void close();
    bool isOpen() const { return device_ != nullptr; }
    int sampleRate() const { return rate_; }
    // Most sample frames one write takes.
    int framesPerBuffer() const { return rate_ * kBufferMs / 1000 + 1; }

    bool hasFreeBuffer() const;
    // Queues up to framesPerBuffer() frames; false when every buffer is still playing.
    bool write(const int16_t* stereo, int frames);
    // Drops whatever is queued (seek, pause, rate change).
    void reset();
    // Sample frames the device has played since it was opened or last reset; -1 when it does
    // not say.
    int64_t playedFrames();

  private:
    int freeBuffer() const;

    HWAVEOUT device_ = nullptr;
    int rate_ = 0;
    uint32_t lastCount_ = 0; // the device's 32-bit count, and how often it wrapped
    int64_t wraps_ = 0;
    WAVEHDR headers_[kBuffers]{};
    std::vector<int16_t> data_[kBuffers];
};

} // namespace standin
