// The sample host's main window: the video area above the control bar.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

// A window whose client area is clientWidth x clientHeight; not shown yet.
HWND createHostWindow(HINSTANCE instance, int clientWidth, int clientHeight);
