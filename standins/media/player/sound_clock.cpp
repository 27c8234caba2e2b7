#include "media/player/sound_clock.h"

namespace standin {
namespace {

// A device is judged over stretches of this much wall time; it is believed while it played
// 50..200 % of a stretch: a null device plays about 400 %, and a real one on a busy machine
// now and then hands its sound on in bursts.
constexpr int64_t kJudgedMs = 400;
constexpr int64_t kLowestPercent = 50;
constexpr int64_t kHighestPercent = 200;

} // namespace

void SoundClock::reset(int rate) {
    rate_ = rate;
    written_ = 0;
    marks_.clear();
    sinceMs_ = -1;
    sinceFrames_ = 0;
    trusted_ = false;
}

void SoundClock::wrote(int64_t atMs, int frames) {
    if (frames <= 0 || rate_ <= 0) {
        return;
    }
    // A chunk that goes on from the last one needs no mark of its own.
    const bool continues =
        !marks_.empty() &&
        marks_.back().atMs + (written_ - marks_.back().frame) * 1000 / rate_ == atMs;
    if (!continues) {
        marks_.push_back(Mark{written_, atMs});
    }
    written_ += frames;
}

int64_t SoundClock::heard(int64_t playedFrames, int64_t nowMs) {
    if (rate_ <= 0 || playedFrames < 0 || marks_.empty()) {
        return -1;
    }
    if (sinceMs_ < 0 || playedFrames < sinceFrames_) {
        sinceMs_ = nowMs;
        sinceFrames_ = playedFrames;
    } else if (nowMs - sinceMs_ >= kJudgedMs) {
        const int64_t playedMs = (playedFrames - sinceFrames_) * 1000 / rate_;
        const int64_t wallMs = nowMs - sinceMs_;
        trusted_ =
            playedMs * 100 >= wallMs * kLowestPercent && playedMs * 100 <= wallMs * kHighestPercent;
        sinceMs_ = nowMs;
        sinceFrames_ = playedFrames;
    }
    // Nothing left to play: the count stands still, and the pictures must not.
    if (!trusted_ || playedFrames >= written_) {
        return -1;
    }
    while (marks_.size() > 1 && marks_[1].frame <= playedFrames) {
        marks_.pop_front();
    }
    const Mark& mark = marks_.front();
    if (playedFrames < mark.frame) {
        return -1;
    }
    return mark.atMs + (playedFrames - mark.frame) * 1000 / rate_;
}

} // namespace standin
