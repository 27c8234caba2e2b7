// Full screen: the video window moves into a borderless, topmost popup covering the screen.
#pragma once

#include <windows.h>

#include <stdint.h>

// The popup's window class.
constexpr char kFullScreenClass[] = "TempWndProc";

// Non-zero enters, 0 leaves. 1 when refused (no picture or no video window), else 0.
int setFullScreen(intptr_t on);
HWND createFullScreenWindow();
LRESULT CALLBACK fullScreenWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
