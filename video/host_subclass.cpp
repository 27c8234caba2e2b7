#include "plugin/guard.h"
#include "plugin/PlayerState.h"
#include "video/video_window.h"

LRESULT CALLBACK hostSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Read before forwarding: a forwarded command may stop playback, which takes the subclass
    // off, and the host's own procedure must still get its message.
    WNDPROC hostProcedure = player.savedHostWindowProc;
    if (message == WM_MOVE || message == WM_COMMAND || message == WM_MOVING) {
        SendMessageA(player.videoWindow, message, wParam, lParam);
    }
    HostCodeRuns hostHandlesItsMessage;
    if (hostProcedure) {
        return CallWindowProcA(hostProcedure, window, message, wParam, lParam);
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void installHostSubclass() {
    // Never chain to ourselves; a new host window after a new start-up is still subclassed
    // even if a stale procedure was left saved. One host window at a time: one subclassed
    // before a start-up with another host gets its own procedure back first.
    WNDPROC current = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(player.hostWindow, GWLP_WNDPROC));
    if (current == hostSubclassProc) {
        return;
    }
    if (player.subclassedWindow != player.hostWindow) {
        removeHostSubclass();
    }
    player.savedHostWindowProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
        player.hostWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(hostSubclassProc)));
    player.subclassedWindow = player.hostWindow;
}

void removeHostSubclass() {
    // From the window it was put on, which a later start-up may have replaced as the host.
    if (IsWindow(player.subclassedWindow) && player.savedHostWindowProc) {
        SetWindowLongPtrA(player.subclassedWindow, GWLP_WNDPROC,
                          reinterpret_cast<LONG_PTR>(player.savedHostWindowProc));
        player.savedHostWindowProc = nullptr;
        player.subclassedWindow = nullptr;
    }
}
