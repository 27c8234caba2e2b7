// Runs a script (see script.h) from a timer on the host window, so that the message loop keeps
// running between the steps and during waits: the plug-in's timers, the context menu's modal
// loop and the host's own controls all go on as they would for a user.
#pragma once

#include <string>

// Reads and checks a script file; on failure *error lists what is wrong.
bool loadScript(const std::string& path, std::string* error);
void startScript();
// WM_TIMER with kScriptTimer.
void onScriptTimer();
