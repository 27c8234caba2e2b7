// The 500 ms monitor of an open file: idle cursor in full screen, segment looping, end of file.
#pragma once

#include <windows.h>

void CALLBACK monitorTimerProc(HWND window, UINT message, UINT_PTR timerId, DWORD time);
void onMonitorTick();
// The engine's end-of-file flag while a file is open, else 0.
int isAtEnd();
// 1 shows the cursor (and counts as mouse activity), anything else hides it.
void setCursorVisible(int show);
