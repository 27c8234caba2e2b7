#include "video/video_window.h"

#include "plugin/PlayerState.h"
#include "video/input.h"

#include <string.h>

namespace {

const char kVideoWindowClass[] = "VODWINDOW";

void registerVideoWindowClass() {
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = videoWindowProc;
    windowClass.hInstance = player.moduleInstance;
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOWTEXT + 1);
    windowClass.lpszClassName = kVideoWindowClass;
    RegisterClassExA(&windowClass);
}

bool isVideoWindowOfThisModule(HWND window) {
    char className[sizeof kVideoWindowClass + 1] = {};
    GetClassNameA(window, className, sizeof className);
    return strcmp(className, kVideoWindowClass) == 0 &&
           reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE)) ==
               player.moduleInstance;
}

BOOL CALLBACK findVideoWindowAmongChildren(HWND window, LPARAM found) {
    if (isVideoWindowOfThisModule(window)) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK findVideoWindowUnder(HWND topLevel, LPARAM found) {
    EnumChildWindows(topLevel, findVideoWindowAmongChildren, found);
    return *reinterpret_cast<HWND*>(found) == nullptr;
}

// A video window of this module anywhere among the calling thread's windows, or null.
HWND findVideoWindowOfThisModule() {
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), findVideoWindowUnder, reinterpret_cast<LPARAM>(&found));
    return found;
}

} // namespace

int createVideoWindow(HWND host) {
    registerVideoWindowClass();
    player.videoWindow = CreateWindowExA(0, kVideoWindowClass, kVideoWindowClass,
                                         WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                                         0, 0, 0, 0, host, nullptr, player.moduleInstance, nullptr);
    if (!player.videoWindow) {
        return 0;
    }
    player.hostWindow = host;
    if (!ShowWindow(player.videoWindow, SW_HIDE)) {
        return 0;
    }
    return UpdateWindow(player.videoWindow) ? 1 : 0;
}

LRESULT CALLBACK videoWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        onVideoPaint();
        break;
    case WM_KEYDOWN:
        onVideoKeyDown(wParam);
        break;
    case WM_LBUTTONDOWN:
        if (onVideoButtonDown()) {
            return 1;
        }
        break;
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
        onVideoMouseActivity();
        break;
    case WM_LBUTTONDBLCLK:
        onVideoDoubleClick();
        break;
    case WM_RBUTTONDOWN:
        onVideoRightButton(window, lParam);
        break;
    case WM_TIMER:
        onVideoTimer();
        break;
    case WM_COMMAND:
        onVideoCommand(wParam);
        break;
    case kDvdTitleChangedMessage:
        onVideoDvdTitleChanged();
        break;
    case kDvdEndedMessage:
        onVideoDvdEnded();
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void releaseWindowsForUnload() {
    // A window or class whose procedure lives in this module must not outlive it: the host
    // would crash on the next message, or on the next load at another address.
    removeHostSubclass();
    if (player.videoWindow) {
        DestroyWindow(player.videoWindow);
    }
    if (player.fullScreenWindow) {
        DestroyWindow(player.fullScreenWindow);
    }
    // A start-up does not release the video window of an earlier one, so there may be more.
    // Bounded: a window that will not go must not hold the unload.
    for (int i = 0; i < 256; ++i) {
        HWND leftover = findVideoWindowOfThisModule();
        if (!leftover || !DestroyWindow(leftover)) {
            break;
        }
    }
    UnregisterClassA(kVideoWindowClass, player.moduleInstance);
    UnregisterClassA("TempWndProc", player.moduleInstance);
}
