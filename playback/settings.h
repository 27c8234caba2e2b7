// Sound and picture settings; each setting with a context-menu item keeps its check in step.
#pragma once

#include <stdint.h>

void setVolume(int32_t first, int32_t second);
// param1 and param2 of VOD_GET_WAVE_VOLUME are the mixer's two result slots.
uint32_t getWaveVolume(int32_t* param1, int32_t* param2);
void setMute(int32_t on);
void setChannel(int32_t mode);
void setPictureLevel52(int32_t value);
void setPictureLevel53(int32_t value);
void setPictureLevel54(int32_t value);
void setTimeDisplay(int32_t on);
// The engine's control 44; false when there is no engine.
bool queryEngine44(int32_t* result);
void engineControl5(int32_t value);
