// Reaches the engine object that qarnvod.dll creates, so a benchmark can read the stand-in
// engine's own counters (control 900: pictures drawn since the open). The plug-in never hands
// its engine out; the probe wraps Brastel's createEngine (ordinal 1) in the plug-in's import
// table and keeps what it returns.
#pragma once

#include "closed/PlaybackEngine.h"

#include <windows.h>

namespace bench {

// Call after loading the plug-in and before VOD_INIT. False when the import is not found.
bool probeEngineOf(HMODULE plugin);
// The engine last created through the plug-in, or null.
PlaybackEngine* probedEngine();

} // namespace bench
