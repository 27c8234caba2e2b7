// Saving part of the screen as a 24-bit BMP file (for the demo's screenshots).
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

// Copies what the screen shows in area (screen coordinates, clipped to the screen) into a
// bottom-up 24-bit BMP file. Returns false when nothing could be copied or written.
bool saveScreenArea(RECT area, const char* path);
