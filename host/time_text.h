// The position text of the control bar.
#pragma once

#include <string>

// "mm:ss / mm:ss"; minutes grow past 59 instead of adding an hours field.
std::string formatPlaybackTime(unsigned positionSeconds, unsigned lengthSeconds);
