#include "media/source/stream_time.h"

namespace standin {

int64_t unitsToMs(uint32_t units, uint32_t scale, uint32_t rate) {
    if (scale == 0 || rate == 0) {
        return 0;
    }
    const uint64_t ticks = uint64_t(units) * scale; // below 2^64
    const uint64_t seconds = ticks / rate;
    if (seconds > uint64_t(kMaxMediaMs) / 1000) {
        return kMaxMediaMs;
    }
    const uint64_t ms = seconds * 1000 + ticks % rate * 1000 / rate;
    return ms > uint64_t(kMaxMediaMs) ? kMaxMediaMs : int64_t(ms);
}

int64_t msToUnits(int64_t ms, uint32_t scale, uint32_t rate) {
    if (scale == 0 || rate == 0 || ms <= 0) {
        return 0;
    }
    if (ms > kMaxMediaMs) {
        ms = kMaxMediaMs;
    }
    return int64_t(uint64_t(ms) * rate / (uint64_t(scale) * 1000));
}

} // namespace standin
