// Times from the multimedia millisecond clock, compared so that the clock's wrap-around after
// about 49.7 days does not matter.
#pragma once

#include <stdint.h>

// Whether more than limit milliseconds passed from since to now.
inline bool moreThanElapsed(uint32_t now, uint32_t since, uint32_t limit) {
    return static_cast<uint32_t>(now - since) > limit;
}
