// A host built from the unpacked package alone: include/qarnvod.h and the import library in
// lib/, nothing of the source tree. It lies in the package's bin/ beside the DLLs, opens the
// file named on its command line, lets it play for a while and checks what a host sees: the
// notification of the open, the getters, and the picture on the screen. Exit code 0 when all is
// as expected; every check prints a line.
#include <windows.h>

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "qarnvod.h"

namespace {

const UINT kPlayerMessage = WM_APP + 1;
const int kClientWidth = 640;
const int kClientHeight = 480;
// The colour of every pixel of the clip (clip_colour.h; this host includes nothing but the
// package's header).
const int kClipRed = 60, kClipGreen = 200, kClipBlue = 40;

int openedCount;
char openedName[MAX_PATH];
int failures;

void check(bool ok, const char* what) {
    printf("%s %s\n", ok ? "ok  " : "FAIL", what);
    fflush(stdout);
    if (!ok) {
        ++failures;
    }
}

LRESULT CALLBACK hostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kPlayerMessage) {
        if (wParam == NOTIFY_OPENED && lParam != 0) {
            ++openedCount;
            // The text is the plug-in's and lives only as long as the message: copy it.
            lstrcpynA(openedName, reinterpret_cast<const char*>(lParam), MAX_PATH);
        }
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Runs the host's messages until done() holds or ms have passed.
template <typename Done> void runMessagesUntil(Done done, DWORD ms) {
    const DWORD start = GetTickCount();
    while (!done() && GetTickCount() - start < ms) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        Sleep(10);
    }
}

void runMessagesFor(DWORD ms) {
    runMessagesUntil([] { return false; }, ms);
}

bool nearClipColour(COLORREF c) {
    return abs(GetRValue(c) - kClipRed) <= 8 && abs(GetGValue(c) - kClipGreen) <= 8 &&
           abs(GetBValue(c) - kClipBlue) <= 8;
}

// The centre of the plug-in's video window, as the screen shows it.
COLORREF videoCentrePixel(HWND host) {
    HWND video = FindWindowExA(host, nullptr, VOD_VIDEO_WINDOW_CLASS, nullptr);
    if (video == nullptr) {
        return CLR_INVALID;
    }
    RECT client;
    GetClientRect(video, &client);
    HDC dc = GetDC(video);
    const COLORREF pixel = GetPixel(dc, client.right / 2, client.bottom / 2);
    ReleaseDC(video, dc);
    return pixel;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: minimal_host <media file>\n");
        return 2;
    }
    printf("built with qarnvod.h %s\n", QARNVOD_VERSION);

    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = hostWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "MinimalHost";
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    RegisterClassA(&windowClass);
    RECT frame = {0, 0, kClientWidth, kClientHeight};
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    HWND host = CreateWindowExA(0, "MinimalHost", "minimal host", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                0, 0, frame.right - frame.left, frame.bottom - frame.top, nullptr,
                                nullptr, windowClass.hInstance, nullptr);
    check(host != nullptr, "host window created");
    if (host == nullptr) {
        return 1;
    }
    runMessagesFor(100);

    const int started = vodHandleCommand(host, VOD_INIT, 0, static_cast<int>(kPlayerMessage));
    check(started == 1, "VOD_INIT returns 1");
    if (started == 1) {
        const int opened = vodHandleCommand(
            nullptr, VOD_PLAY_FILE, static_cast<int>(reinterpret_cast<intptr_t>(argv[1])), 1);
        check(opened == 1, "VOD_PLAY_FILE returns 1");
        // Plays until the host has seen all it checks below, or for 10 s on a slow machine.
        runMessagesUntil(
            [host] {
                return openedCount == 1 &&
                       vodHandleCommand(nullptr, VOD_GET_POSITION, -1, 0) >= 1 &&
                       nearClipColour(videoCentrePixel(host));
            },
            10000);
        check(openedCount == 1, "one NOTIFY_OPENED");
        printf("     opened \"%s\"\n", openedName);
        check(vodHandleCommand(nullptr, VOD_IS_OPEN, 0, 0) == 1, "VOD_IS_OPEN reads 1");
        check(vodHandleCommand(nullptr, VOD_IS_PLAYING, 0, 0) == 1, "VOD_IS_PLAYING reads 1");
        check(vodHandleCommand(nullptr, VOD_GET_VIDEO_SIZE, 0, 0) == ((320 << 16) | 240),
              "VOD_GET_VIDEO_SIZE reads 320 x 240");
        const int position = vodHandleCommand(nullptr, VOD_GET_POSITION, -1, 0);
        printf("     position %d s\n", position);
        check(position >= 1 && position <= 3, "the position moved on by a second or more");
        const COLORREF pixel = videoCentrePixel(host);
        printf("     centre pixel %06lX\n", static_cast<unsigned long>(pixel));
        check(nearClipColour(pixel), "the clip's colour is on the screen");
    }
    // A failed VOD_INIT needs the teardown as much as a good one.
    check(vodHandleCommand(nullptr, VOD_TEARDOWN, 0, 0) == 1, "VOD_TEARDOWN returns 1");
    DestroyWindow(host);
    printf("%d check(s) failed\n", failures);
    return failures == 0 ? 0 : 1;
}
