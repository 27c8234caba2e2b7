// Opening an entry in the engine, with feedback drawn onto the host window.
#pragma once

#include <windows.h>

#include <stddef.h>

// 1 when nothing was opened (null or empty entry, a failed stop of the open file, an entry the
// engine refused); 0 after a successful open, after stopping the file that was open (the new
// entry is then not opened), and after an exception.
int openMedia(const char* entryText, int autoPlay);

// One line of red text near the bottom-left corner of the host window (erasing its client area).
void showBufferingText(int percent);
void showInfoText(const char* text, size_t length);

// Closes the open error box after its second is up.
void CALLBACK errorBoxCloserProc(HWND window, UINT message, UINT_PTR timerId, DWORD time);
