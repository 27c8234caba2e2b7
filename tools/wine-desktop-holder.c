/*
 * Keeps Wine's desktop open for a whole test run (started by tools/wine-env.sh).
 *
 * wineserver closes the desktop one second after its last user process has gone, and explorer,
 * which owns it, exits; the next program that opens a window then waits over a second for a new
 * explorer. Test programs come and go one after another, so without a lasting user each of them
 * would pay that. This program is that user: one hidden window, no output, until
 * `wineserver -k` ends it.
 */
#include <windows.h>

static LRESULT CALLBACK holderWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE)
        return 0; /* only wineserver -k ends the holder */
    return DefWindowProcA(window, message, wParam, lParam);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
    WNDCLASSA wc = {0};
    MSG msg;
    (void)previous;
    (void)commandLine;
    (void)show;
    wc.lpfnWndProc = holderWindowProc;
    wc.hInstance = instance;
    wc.lpszClassName = "QarnvodDesktopHolder";
    RegisterClassA(&wc);
    CreateWindowExA(WS_EX_TOOLWINDOW, wc.lpszClassName, "", WS_POPUP, 0, 0, 1, 1, NULL, NULL,
                    instance, NULL);
    while (GetMessageA(&msg, NULL, 0, 0) > 0)
        DispatchMessageA(&msg);
    return 0;
}
