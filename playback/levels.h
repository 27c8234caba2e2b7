// Arithmetic of the sound and picture settings.
#pragma once

#include <stdint.h>

// A host volume 0..65535 as the engine's 0..100 (signed division truncating toward zero).
int32_t engineVolume(int32_t hostValue);

// A host picture value meant to lie in 0..255, minus 128, clamped to -128..127.
int32_t pictureLevel(int32_t hostValue);

// The wave volume as VOD_GET_WAVE_VOLUME returns it: second in the high 16 bits, first low.
uint32_t packWaveVolume(uint32_t first, uint32_t second);
