/*
 * Computes both sine waves from the absolute sample position, so blocks join without a jump when
 * each starts where the previous one ended.
 */
#include "tone.h"

#include <cmath>

namespace mediagen {

void appendTone(int64_t first, int count, std::vector<int16_t>& out) {
    const double twoPi = 6.283185307179586;
    // Peaks at about 9830, well inside the int16_t range.
    const double amplitude = 0.3 * 32767.0;
    for (int i = 0; i < count; ++i) {
        const double t = double(first + i) / kToneRate;
        out.push_back(int16_t(std::lround(amplitude * std::sin(twoPi * kLeftHz * t))));
        out.push_back(int16_t(std::lround(amplitude * std::sin(twoPi * kRightHz * t))));
    }
}

} // namespace mediagen
