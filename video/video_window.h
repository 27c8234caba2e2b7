// The child window the engine and the DVD navigator draw into.
#pragma once

#include <windows.h>

#include <stdint.h>

// Registers "VODWINDOW" (a failed registration because it exists is fine) and creates the
// hidden video window inside host. 1 on success, 0 on failure.
int createVideoWindow(HWND host);

LRESULT CALLBACK videoWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Places the video window inside its container (the full-screen popup or the host window) with
// the picture's aspect ratio kept. 0 when it fitted the picture, 1 when it fell back to the
// stored picture size at (0, 0).
int layoutVideo(intptr_t reserve);

// The host window procedure's stand-in while something is open: it forwards WM_MOVE,
// WM_COMMAND and WM_MOVING to the video window, then calls the host's own procedure.
LRESULT CALLBACK hostSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void installHostSubclass();
void removeHostSubclass();

// Moves every video window of the plug-in that sits in `container` into `to`.
void moveVideoWindowsOutOf(HWND container, HWND to);

// Destroys the plug-in's windows and unregisters its classes before the library unloads.
void releaseWindowsForUnload();
