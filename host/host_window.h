// The sample host's windows: the main window with its menu bar, the player pane (the plug-in's
// host window: the video area above the control bar) and the playlist beside it.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

// A main window whose client area is clientWidth x clientHeight; not shown yet. Call once the
// plug-in is loaded: the window takes its icon.
HWND createHostWindow(HINSTANCE instance, int clientWidth, int clientHeight);

// The keyboard shortcuts: Space, Left, Right, F, M, N, P and Ctrl+O, as commands to the main
// window; the message loop translates them.
HACCEL createShortcuts();
