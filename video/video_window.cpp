#include "video/video_window.h"

#include "plugin/PlayerState.h"
#include "video/fullscreen.h"
#include "video/input.h"

#include <string.h>

#include <vector>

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

// A window of one of this module's two classes, made by this module.
bool isWindowOfThisModule(HWND window) {
    char className[sizeof kFullScreenClass + 1] = {};
    GetClassNameA(window, className, sizeof className);
    return (strcmp(className, kVideoWindowClass) == 0 ||
            strcmp(className, kFullScreenClass) == 0) &&
           reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE)) ==
               player.moduleInstance;
}

BOOL CALLBACK collectWindowOfThisModule(HWND window, LPARAM found) {
    if (isWindowOfThisModule(window)) {
        reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
    }
    return TRUE;
}

BOOL CALLBACK collectWindowsOfThisModuleFrom(HWND topLevel, LPARAM found) {
    collectWindowOfThisModule(topLevel, found);
    EnumChildWindows(topLevel, collectWindowOfThisModule, found);
    return TRUE;
}

// Every window of this module among the calling thread's windows and their children.
std::vector<HWND> windowsOfThisModule() {
    std::vector<HWND> found;
    EnumThreadWindows(GetCurrentThreadId(), collectWindowsOfThisModuleFrom,
                      reinterpret_cast<LPARAM>(&found));
    return found;
}

} // namespace

int createVideoWindow(HWND host) {
    registerVideoWindowClass();
    // No WM_PARENTNOTIFY: the host hears nothing when the window comes or goes, which spares a
    // host that is already shutting down a message it no longer expects.
    player.videoWindow = CreateWindowExA(WS_EX_NOPARENTNOTIFY, kVideoWindowClass, kVideoWindowClass,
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

void moveVideoWindowsOutOf(HWND container, HWND to) {
    for (HWND window : windowsOfThisModule()) {
        if (window != container && GetParent(window) == container) {
            SetParent(window, to);
        }
    }
}

void releaseWindowsForUnload() {
    // A window or class whose procedure lives in this module must not outlive it: the host
    // would crash on the next message, or on the next load at another address. A start-up does
    // not release the video window of an earlier one, so there may be many, and a full-screen
    // popup besides. Collected once and destroyed once each: a window that will not go cannot
    // hold the unload.
    removeHostSubclass();
    for (HWND window : windowsOfThisModule()) {
        if (IsWindow(window)) {
            DestroyWindow(window);
        }
    }
    UnregisterClassA(kVideoWindowClass, player.moduleInstance);
    UnregisterClassA(kFullScreenClass, player.moduleInstance);
}
