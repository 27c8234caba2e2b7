#include "video/fullscreen.h"

#include "plugin/notify.h"
#include "plugin/PlayerState.h"
#include "plugin/still_current.h"
#include "qarnvod.h"
#include "video/video_window.h"

#include <mmsystem.h>

namespace {

void registerFullScreenClass() {
    HICON icon = LoadIconA(player.moduleInstance, MAKEINTRESOURCEA(VOD_RESOURCE_ICON));
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = fullScreenWindowProc;
    windowClass.hInstance = player.moduleInstance;
    windowClass.hIcon = icon;
    windowClass.hIconSm = icon;
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOWTEXT + 1);
    windowClass.lpszClassName = kFullScreenClass;
    RegisterClassExA(&windowClass);
}

// Creating, activating, reparenting and destroying windows sends the host messages, and the host
// may make its own full-screen request (or stop, or tear down) from there: each such step goes
// on only while this request is still the latest.
void enterFullScreen(const StillCurrent& current) {
    player.fullScreen = 1;
    // Entering again while in full screen keeps the one popup: a second one would stay behind,
    // screen-sized and topmost, when the video leaves it.
    HWND popup = player.fullScreenWindow;
    if (!IsWindow(popup)) {
        popup = createFullScreenWindow();
        if (!current) {
            DestroyWindow(popup); // made for a request the host replaced: nobody knows of it
            return;
        }
        player.fullScreenWindow = popup;
    }
    SetWindowPos(popup, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    if (!current) {
        return;
    }
    SetParent(player.videoWindow, popup);
    if (!current) {
        return;
    }
    layoutVideo(0);
    SetForegroundWindow(player.videoWindow);
    if (!current) {
        return;
    }
    UpdateWindow(player.videoWindow);
    // The cursor stays for the idle time from here.
    player.lastActivityTime = timeGetTime();
}

void leaveFullScreen(const StillCurrent& current) {
    player.fullScreen = 0;
    SetParent(player.videoWindow, player.hostWindow);
    if (!current) {
        return;
    }
    SetWindowPos(player.videoWindow, nullptr, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW | SWP_DEFERERASE);
    HWND popup = player.fullScreenWindow;
    player.fullScreenWindow = nullptr; // gone before the messages its destruction sends
    // A later start-up's video window may have taken the place of one that still sits in the
    // popup: every video window goes back to the host, none is destroyed with the popup.
    moveVideoWindowsOutOf(popup, player.hostWindow);
    DestroyWindow(popup);
    if (!current) {
        return;
    }
    layoutVideo(player.barReserve);
    SetForegroundWindow(player.videoWindow);
    if (!current) {
        return;
    }
    UpdateWindow(player.videoWindow);
}

} // namespace

int setFullScreen(intptr_t on) {
    if (!player.hasVideo || !IsWindow(player.videoWindow)) {
        return 1;
    }
    ++player.fullScreenGeneration;
    StillCurrent current(player.fullScreenGeneration);
    if (on) {
        enterFullScreen(current);
    } else if (IsWindow(player.hostWindow)) {
        leaveFullScreen(current);
    }
    if (!current) {
        return 0; // a later request (or a stop) of the host's has posted and checked its own
    }
    notifyHost(NOTIFY_FULLSCREEN, static_cast<LPARAM>(on), false);
    if (player.contextMenu) {
        CheckMenuItem(player.contextMenu, VOD_MENU_FULLSCREEN,
                      MF_BYCOMMAND | (player.fullScreen ? MF_CHECKED : MF_UNCHECKED));
    }
    return 0;
}

HWND createFullScreenWindow() {
    registerFullScreenClass();
    int width = GetSystemMetrics(SM_CXSCREEN);
    int height = GetSystemMetrics(SM_CYSCREEN);
    HWND window = CreateWindowExA(0, kFullScreenClass, player.currentEntry,
                                  WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0,
                                  width, height, nullptr, nullptr, player.moduleInstance, nullptr);
    ShowWindow(window, SW_SHOW);
    return window;
}

LRESULT CALLBACK fullScreenWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        return 1;
    }
    case WM_KEYDOWN:
        // Keys are the video window's business.
        PostMessageA(player.videoWindow, message, wParam, lParam);
        return 1;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
