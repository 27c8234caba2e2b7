// 16-bit stereo output through waveOut with a small ring of buffers the caller fills. The
// player paces what it writes by its own clock, not by the device (a null sound device plays
// several times faster than real time).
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

  private:
    int freeBuffer() const;

    HWAVEOUT device_ = nullptr;
    int rate_ = 0;
    WAVEHDR headers_[kBuffers]{};
    std::vector<int16_t> data_[kBuffers];
};

} // namespace standin
