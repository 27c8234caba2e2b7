// The player's clock: media time in milliseconds that runs at a rate while playing. The caller
// supplies "now" (milliseconds of any monotonic clock), which keeps this testable and lets one
// lock cover the clock and the state it belongs to.
#pragma once

#include <cstdint>

namespace standin {

// Rate in percent as control 5 gives it: 0 (or anything below 1) means normal speed; very small
// and very large rates are held to 10 %..1000 %.
int normalisedRate(int requestedPercent);

class PlayClock {
  public:
    int64_t position(int64_t now) const;
    bool running() const { return running_; }
    int rate() const { return rate_; }

    void start(int64_t now);
    void stop(int64_t now);
    void seek(int64_t position, int64_t now);
    void setRate(int percent, int64_t now);

  private:
    int64_t base_ = 0;  // position when the clock last started, sought or changed rate
    int64_t since_ = 0; // "now" at that moment
    bool running_ = false;
    int rate_ = 100;
};

} // namespace standin
