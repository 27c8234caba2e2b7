// The sound of the test files: 16-bit stereo with a different pitch on each side (440 Hz left,
// 880 Hz right), so a channel switch can be heard and measured.
#pragma once

#include <cstdint>
#include <vector>

namespace mediagen {

constexpr int kToneRate = 44100;
constexpr int kToneChannels = 2;
constexpr double kLeftHz = 440.0;
constexpr double kRightHz = 880.0;

// Appends count sample frames, interleaved left/right, starting at sample frame first.
void appendTone(int64_t first, int count, std::vector<int16_t>& out);

} // namespace mediagen
