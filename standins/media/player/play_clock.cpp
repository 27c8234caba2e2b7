#include "media/player/play_clock.h"

namespace standin {

int normalisedRate(int requestedPercent) {
    if (requestedPercent < 1) {
        return 100;
    }
    if (requestedPercent < 10) {
        return 10;
    }
    return requestedPercent > 1000 ? 1000 : requestedPercent;
}

int64_t PlayClock::position(int64_t now) const {
    if (!running_) {
        return base_;
    }
    return base_ + (now - since_) * rate_ / 100;
}

void PlayClock::start(int64_t now) {
    if (!running_) {
        since_ = now;
        running_ = true;
    }
}

void PlayClock::stop(int64_t now) {
    base_ = position(now);
    running_ = false;
}

void PlayClock::seek(int64_t position, int64_t now) {
    base_ = position;
    since_ = now;
}

void PlayClock::setRate(int percent, int64_t now) {
    base_ = position(now);
    since_ = now;
    rate_ = normalisedRate(percent);
}

} // namespace standin
