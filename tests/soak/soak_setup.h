// Setting the soak up: the doubles and the plug-in loaded from the build's bin folder, the
// host window, and the time compression.
#pragma once

// Loads bin/doubles-<variant>/ (cdecl, stdcall or msvc) and bin/qarnvod.dll, attaches the
// doubles to soak.control and creates the host window. False, with a line on stderr, when
// something is missing.
bool loadPluginAndDoubles(const char* variant);

// Loads bin/qarnvod.dll (again) into soak.plugin and soak.vod; false, with a line on stderr, when
// it cannot.
bool loadPlugin();

// The open sequence sleeps about half a second for its buffering text: for the soak only, the
// plug-in's import of Sleep is pointed at a function that returns at once, so that a long run
// takes minutes, not hours. No other module of the process is touched.
bool compressThePluginsSleep();
