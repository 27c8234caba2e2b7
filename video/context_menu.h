// The right-click menu of the video window (menu resource 101) and its ranged commands.
#pragma once

#include <windows.h>

#include <stdint.h>

// Loads a fresh copy of the menu and takes its submenus; checks time display and stereo.
void loadContextMenu();
// Refills the segment submenu from the playlist and tracks the menu at the click point.
void showContextMenu(HWND window, LPARAM point);
// DVD titles, chapters, subtitles and audio tracks, and playlist entries, by identifier.
void runRangedCommand(uint32_t identifier);
