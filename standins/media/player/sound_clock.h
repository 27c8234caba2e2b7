// The sound device as the player's clock: what the device says it has played, turned back into
// media time. The player writes sound ahead in chunks, each starting at a known media time;
// the device counts the sample frames it has played since it was last reset. A device whose
// count runs off the wall clock (a null device plays several times too fast, a stalled one not
// at all) is not believed, nor one with nothing left to play: the wall clock runs on then.
#pragma once

#include <cstdint>
#include <deque>

namespace standin {

class SoundClock {
  public:
    // The device was reset: nothing written, nothing played; sample frames a second.
    void reset(int rate);
    // Frames were written, the first of them showing at media time atMs.
    void wrote(int64_t atMs, int frames);
    // The media time the device has played up to, from the frames it reports played at wall
    // time nowMs (ms of any monotonic clock); -1 when it is not to be believed.
    int64_t heard(int64_t playedFrames, int64_t nowMs);

  private:
    struct Mark {
        int64_t frame; // of the device's count
        int64_t atMs;
    };
    int rate_ = 0;
    int64_t written_ = 0;
    std::deque<Mark> marks_;
    // The wall clock and the device's count at the start of the stretch it is judged over.
    int64_t sinceMs_ = -1;
    int64_t sinceFrames_ = 0;
    bool trusted_ = false;
};

} // namespace standin
