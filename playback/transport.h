// Play, pause, stop, restart, seek and position of whatever is open: a file in the engine or,
// in DVD mode, the disc in the navigator.
#pragma once

#include <stdint.h>

// 1 when a start was requested and the target reported success, else 0.
int playMedia();
void pauseMedia();
// 0 when the engine reported the open file closed; 1 in every other case (nothing open, no
// engine, DVD mode left, the engine's close returned 0, an exception).
int stopMedia();
// A stop the host or the user asked for (VOD_STOP, VOD_CLOSE, the menu): it also ends an open
// that is still under way.
int requestStop();
// Stops and reopens the current entry, then plays it. False when the host took over meanwhile
// (it stopped, opened or moved on itself).
bool restartCurrent();
void seekTo(uint32_t seconds);
// Writes the position in seconds, or leaves *seconds as it was when nothing is open.
void getPosition(uint32_t* seconds);
