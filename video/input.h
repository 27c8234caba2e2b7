// What the video window does with mouse, keyboard, menu and navigator messages.
#pragma once

#include <windows.h>

constexpr UINT kDvdTitleChangedMessage = 4135;
constexpr UINT kDvdEndedMessage = 4136;

void onVideoPaint();
void onVideoKeyDown(WPARAM key);
// True when the press was taken as a play/pause toggle (no default handling then).
bool onVideoButtonDown();
void onVideoMouseActivity();
void onVideoDoubleClick();
void onVideoRightButton(HWND window, LPARAM point);
void onVideoTimer();
void onVideoCommand(WPARAM command);
void onVideoDvdTitleChanged();
void onVideoDvdEnded();
