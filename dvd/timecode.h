// DVD time codes and seconds.
#pragma once

#include "closed/dvd_types.h"

// hours * 3600 + minutes * 60 + seconds; frames are ignored.
uint32_t timeCodeSeconds(const DvdTimeCode& time);

// The time code for seconds, keeping frames: hours = seconds / 3600 (only its low 8 bits fit),
// minutes = (seconds % 3600) / 60, seconds = seconds % 60.
DvdTimeCode timeCodeAt(uint32_t seconds, uint8_t frames);
