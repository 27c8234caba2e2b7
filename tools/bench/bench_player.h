// For the benchmarks that play entries through qarnvod.dll under Wine: the plug-in started in a
// host window of their own, an open timed to its first picture, and the memory the process
// holds of its own.
#pragma once

#include "qarnvod.h"

#include <windows.h>

#include <string>

namespace bench {

// Loads qarnvod.dll from the program's folder (its engine probed, engine_probe.h) and starts it
// in a visible popup host window of width x height at the screen's corner, auto-next off;
// notifications come as `message` and are dropped. Null, with the reason on stderr, when it
// cannot.
VodHandleCommandFn startPlayer(int width, int height, UINT message);

// VOD_PLAY_FILE of entry (the player stopped first, its timers pumped): the milliseconds until
// the engine (bench::probedEngine, engine_probe.h) is open with a picture drawn, the plug-in's
// half second of progress included; -1 when the entry did not open or no picture came.
double openToFirstPicture(VodHandleCommandFn vod, const std::string& entry);

// The process's working set in MB: what it holds in memory (Wine fills it in from Linux's
// resident set; its private-bytes counter does not move here).
double workingSetMb();

} // namespace bench
