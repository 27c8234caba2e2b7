// The soak's host: its window, which acts again from inside the plug-in's notifications, the
// doubles' hook, which acts from inside a library call, and the closer of the plug-in's modal
// loops (the error box, the context menu), which may act inside them first.
#pragma once

#include <windows.h>

HWND createSoakHost();

// Arms the doubles' hook for one operation (or none): the host may act at the start of it.
void armLibraryHook(int op);

// Dispatches what is queued for this thread, at most `limit` messages.
void pumpQueued(int limit);

// A nested action, when the depth and the budget of the current top-level action allow one and
// the nested stream says so (percent).
void maybeActInside(const char* where, int percent);
