// What must hold after every top-level action, whatever happened inside it.
#pragma once

#include <string>

// Empty when the player hangs together; else what does not:
// - playing implies a file open or a disc held;
// - the host window is subclassed exactly while a file is open or DVD mode is entered (a file
//   that stays marked open because the engine's close raised may be without it; a plug-in
//   that had no video window when it opened has no host to subclass);
// - at most one full-screen popup; the plug-in's video windows are those its start-ups made;
// - no call reached an engine, mixer or navigator after its release.
std::string brokenInvariant();

// After an unload: it leaves no window of the plug-in's.
std::string brokenAfterUnload();

// After an unload: what the checks remember of the unloaded instance (its video windows, the
// navigators it held, a close that raised) is forgotten; the released objects stay released.
void forgetTheUnloadedPlugin();
