// The sound path: PCM of any common layout becomes 16-bit stereo, then the channel mode chosen
// through Tresk.dll and the engine's two volume values are applied.
#pragma once

#include <cstdint>
#include <vector>

namespace standin {

enum ChannelMode : int { MODE_LEFT = 0, MODE_RIGHT = 1, MODE_STEREO = 2, MODE_MIXED = 3 };

// frames sample frames of 8-bit unsigned or 16-bit signed PCM with 1 or more channels (only the
// first two are used) into interleaved 16-bit stereo at out (2 * frames values).
void toStereo16(const uint8_t* source, int frames, int bitsPerSample, int channels, int16_t* out);

// Interleaved 16-bit stereo at fromRate brought to toRate (the nearest earlier frame for each):
// sound whose rate changed on the way plays at the rate it was opened with. Rates above 0.
void resampleStereo16(const int16_t* stereo, int frames, uint32_t fromRate, uint32_t toRate,
                      std::vector<int16_t>& out);

// Left: both sides play the left channel; right: both play the right; mixed: both play the mean;
// stereo (and any unknown mode) leaves the sides apart. Volumes 0..100 per side.
void applyChannelMode(int16_t* stereo, int frames, int mode, int leftVolume, int rightVolume);

} // namespace standin
