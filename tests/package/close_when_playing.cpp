// close_when_playing <window class>: watches another program's host window, as a user would. It
// waits for a top-level window of that class whose video window shows the clip's colour at its
// centre, then closes it with WM_CLOSE and waits for it to go. Exit code 0 when the clip was seen
// and the window went; every step prints a line.
#include "clip_colour.h"

#include "qarnvod.h"

#include <windows.h>

#include <cstdio>

namespace {

constexpr DWORD kTimeoutMs = 20000;

bool showsTheClip(HWND host) {
    HWND video = FindWindowExA(host, nullptr, VOD_VIDEO_WINDOW_CLASS, nullptr);
    if (video == nullptr || !IsWindowVisible(video)) {
        return false;
    }
    // Read from the screen: another process's window surface is not this one's to read.
    RECT client;
    GetClientRect(video, &client);
    POINT centre = {client.right / 2, client.bottom / 2};
    ClientToScreen(video, &centre);
    HDC screen = GetDC(nullptr);
    const COLORREF pixel = GetPixel(screen, centre.x, centre.y);
    ReleaseDC(nullptr, screen);
    return pixel != CLR_INVALID &&
           clip::isClipColour(GetRValue(pixel), GetGValue(pixel), GetBValue(pixel));
}

// Waits until done() holds or the time is up.
template <class Done> bool waitFor(Done done) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > kTimeoutMs) {
            return false;
        }
        Sleep(50);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: close_when_playing <window class>\n");
        return 2;
    }
    HWND host = nullptr;
    const bool found = waitFor([&] {
        host = FindWindowA(argv[1], nullptr);
        return host != nullptr;
    });
    std::printf("%s a window of class %s\n", found ? "found" : "FAILED: no", argv[1]);
    if (!found) {
        return 1;
    }
    const bool seen = waitFor([&] { return showsTheClip(host); });
    char title[256] = "";
    GetWindowTextA(host, title, sizeof title);
    std::printf("%s (window title \"%s\")\n",
                seen ? "its video window shows the clip"
                     : "FAILED: its video window never showed the clip",
                title);
    PostMessageA(host, WM_CLOSE, 0, 0);
    const bool gone = waitFor([&] { return !IsWindow(host); });
    std::printf("%s\n", gone ? "closed" : "FAILED: the window did not close");
    std::fflush(stdout);
    return seen && gone ? 0 : 1;
}
