#include "host/host_window.h"

#include "host/about.h"
#include "host/host_app.h"
#include "host/player_ui.h"
#include "host/script_runner.h"

#include <commctrl.h>

namespace {

constexpr char kClassName[] = "QarnvodSampleHost";
constexpr UINT kPositionIntervalMs = 250;
constexpr int kMinimumClientWidth = 720;
constexpr int kMinimumClientHeight = 240;

struct ButtonSpec {
    int id;
    const char* text;
    DWORD style;
};

const ButtonSpec kButtons[kButtonCount] = {
    {kIdPlayPause, "Play", BS_PUSHBUTTON},
    {kIdStop, "Stop", BS_PUSHBUTTON},
    {kIdPrevious, "Previous", BS_PUSHBUTTON},
    {kIdNext, "Next", BS_PUSHBUTTON},
    // Checked while in full screen, following the player rather than the clicks.
    {kIdFullScreen, "Full screen", BS_CHECKBOX | BS_PUSHLIKE},
    {kIdSnapshot, "Snapshot", BS_PUSHBUTTON},
};

HWND createControl(const char* className, const char* text, DWORD style, int id) {
    HWND control =
        CreateWindowExA(0, className, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, app().window,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), app().instance, nullptr);
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(app().font), FALSE);
    return control;
}

void place(HWND control, const BarRect& r) {
    MoveWindow(control, r.x, r.y, r.width, r.height, TRUE);
}

RECT toRect(const BarRect& r) {
    return {r.x, r.y, r.x + r.width, r.y + r.height};
}

bool onCreate(HWND window) {
    HostApp& a = app();
    a.window = window;
    a.font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    for (int i = 0; i < kButtonCount; ++i) {
        a.buttons[i] = createControl("BUTTON", kButtons[i].text, WS_TABSTOP | kButtons[i].style,
                                     kButtons[i].id);
    }
    a.seekBar = createControl(TRACKBAR_CLASSA, "", WS_TABSTOP | TBS_HORZ | TBS_NOTICKS, kIdSeekBar);
    a.timeText = createControl("STATIC", "00:00 / 00:00", SS_RIGHT, kIdTimeText);
    a.volumeLabel = createControl("STATIC", "Volume", SS_RIGHT, kIdVolumeLabel);
    a.volumeBar =
        createControl(TRACKBAR_CLASSA, "", WS_TABSTOP | TBS_HORZ | TBS_NOTICKS, kIdVolumeBar);
    SendMessageA(a.volumeBar, TBM_SETRANGE, FALSE, MAKELPARAM(0, 100));
    SendMessageA(a.volumeBar, TBM_SETPOS, TRUE, 100);
    a.muteBox = createControl("BUTTON", "Mute", WS_TABSTOP | BS_AUTOCHECKBOX, kIdMute);
    addAboutItem(window);
    return a.muteBox != nullptr;
}

void onSize(UINT kind, int width, int height) {
    HostApp& a = app();
    if (kind == SIZE_MINIMIZED) {
        return;
    }
    const ControlBarLayout layout = layoutControlBar(width, height);
    for (int i = 0; i < kButtonCount; ++i) {
        place(a.buttons[i], layout.buttons[i]);
    }
    place(a.seekBar, layout.seekBar);
    place(a.timeText, layout.timeText);
    place(a.volumeLabel, layout.volumeLabel);
    place(a.volumeBar, layout.volumeBar);
    place(a.muteBox, layout.muteBox);
    const RECT bar = toRect(layout.bar);
    InvalidateRect(a.window, &bar, TRUE);
    // The plug-in fits the picture into the new client area (less the control bar).
    if (a.playerReady) {
        a.plugin.call(VOD_RELAYOUT);
    }
}

// Black behind the video, the usual dialog colour under the controls. The plug-in erases the
// host window too (through this handler) when it draws its open feedback.
LRESULT onEraseBackground(HDC dc) {
    RECT client;
    GetClientRect(app().window, &client);
    const ControlBarLayout layout = layoutControlBar(client.right, client.bottom);
    RECT video = {0, 0, client.right, layout.bar.y};
    RECT bar = toRect(layout.bar);
    FillRect(dc, &video, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    FillRect(dc, &bar, GetSysColorBrush(COLOR_BTNFACE));
    return 1;
}

// The status line, drawn by the host itself where the plug-in's open feedback appears.
void onPaint() {
    HostApp& a = app();
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(a.window, &paint);
    RECT client;
    GetClientRect(a.window, &client);
    RECT status = toRect(layoutControlBar(client.right, client.bottom).status);
    HGDIOBJ oldFont = SelectObject(dc, a.font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    DrawTextA(dc, a.status.c_str(), -1, &status,
              DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    SelectObject(dc, oldFont);
    EndPaint(a.window, &paint);
}

void onCommand(int id, int code) {
    if (code != BN_CLICKED) {
        return;
    }
    // Anything else arriving here (the plug-in's menu commands sent to this window) has
    // already reached the video window through the plug-in's subclass.
    switch (id) {
    case kIdPlayPause:
        playOrPause();
        break;
    case kIdStop:
        stop();
        break;
    case kIdPrevious:
        previous();
        break;
    case kIdNext:
        next();
        break;
    case kIdFullScreen:
        setFullScreen(SendMessageA(app().buttons[kButtonFullScreen], BM_GETCHECK, 0, 0) !=
                      BST_CHECKED);
        break;
    case kIdSnapshot:
        takeSnapshot("");
        break;
    case kIdMute:
        setMute(SendMessageA(app().muteBox, BM_GETCHECK, 0, 0) == BST_CHECKED);
        break;
    default:
        break;
    }
}

void onHorizontalScroll(HWND control, int request) {
    if (control == app().seekBar) {
        onSeekBarScroll(request);
    } else if (control == app().volumeBar) {
        onVolumeBarScroll();
    }
}

void onTimer(UINT_PTR id) {
    if (id == kPositionTimer) {
        syncControls();
    } else if (id == kScriptTimer) {
        onScriptTimer();
    }
}

// Opens the command line's media once the window shows (the plug-in draws on it while opening).
void onStart() {
    SetTimer(app().window, kPositionTimer, kPositionIntervalMs, nullptr);
    openStartMedia();
    startScript();
}

void onMinimumSize(MINMAXINFO* info) {
    RECT frame = {0, 0, kMinimumClientWidth, kMinimumClientHeight};
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    info->ptMinTrackSize.x = frame.right - frame.left;
    info->ptMinTrackSize.y = frame.bottom - frame.top;
}

// The plug-in goes before the window: VOD_TEARDOWN stops playback (leaving full screen), gives
// the host window its own procedure back and releases the engine and the hooks.
void onClose() {
    HostApp& a = app();
    KillTimer(a.window, kPositionTimer);
    KillTimer(a.window, kScriptTimer);
    if (a.playerReady) {
        a.plugin.call(VOD_TEARDOWN);
        a.playerReady = false;
    }
    DestroyWindow(a.window);
}

LRESULT CALLBACK hostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        return onCreate(window) ? 0 : -1;
    case WM_SIZE:
        onSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_ERASEBKGND:
        return onEraseBackground(reinterpret_cast<HDC>(wParam));
    case WM_PAINT:
        onPaint();
        return 0;
    case WM_COMMAND:
        onCommand(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of a system command belong to the system.
        if ((wParam & 0xFFF0) == kSysCommandAbout) {
            showAboutBox(window);
            return 0;
        }
        return DefWindowProcA(window, message, wParam, lParam);
    case WM_HSCROLL:
        onHorizontalScroll(reinterpret_cast<HWND>(lParam), LOWORD(wParam));
        return 0;
    case WM_TIMER:
        onTimer(wParam);
        return 0;
    case WM_GETMINMAXINFO:
        onMinimumSize(reinterpret_cast<MINMAXINFO*>(lParam));
        return 0;
    case WM_CLOSE:
        onClose();
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case kStartMessage:
        onStart();
        return 0;
    case kSyncMessage:
        syncControls();
        return 0;
    case kPlayerNotifyMessage:
        onPlayerNotification(wParam, lParam);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

} // namespace

HWND createHostWindow(HINSTANCE instance, int clientWidth, int clientHeight) {
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = hostWindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
    windowClass.lpszClassName = kClassName;
    // No background brush: WM_ERASEBKGND paints the two areas.
    if (!RegisterClassExA(&windowClass)) {
        return nullptr;
    }
    // The plug-in's video window is a child: clipping it keeps the host's painting off the video.
    const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    RECT frame = {0, 0, clientWidth, clientHeight};
    AdjustWindowRect(&frame, style, FALSE);
    return CreateWindowExA(0, kClassName, "qarnvod sample host", style, CW_USEDEFAULT,
                           CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top,
                           nullptr, nullptr, instance, nullptr);
}
