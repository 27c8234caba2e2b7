// The About box: the sample host's release and the release of the qarnvod.dll it loaded.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>

// Command of the About item in the window's system menu (a multiple of 16 below 0xF000).
constexpr UINT kSysCommandAbout = 0x1010;

// Adds the About item to the window's system menu.
void addAboutItem(HWND window);
// What the box says, one line per module.
std::string aboutText();
void showAboutBox(HWND owner);
