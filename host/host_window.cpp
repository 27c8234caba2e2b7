/*
 * Builds the sample host's main window, with a player pane and a playlist inside it, and turns
 * window messages into calls on the player functions and the plug-in. createHostWindow runs the
 * whole construction: the main window's WM_CREATE makes the pane, whose own WM_CREATE makes the
 * bar's controls. Sizes travel the same way, from the main window to the pane and on to the
 * controls and the plug-in. Handles, font and measured widths are shared through app(), whose
 * instance must be set before the window is created. Media opens later, on kStartMessage, and
 * closing tears the plug-in down before the windows go.
 */
#include "host/host_window.h"

#include "host/about.h"
#include "host/host_app.h"
#include "host/player_ui.h"
#include "host/script_runner.h"

#include <commctrl.h>
#include <shellapi.h>

#include <string>
#include <vector>

namespace {

constexpr char kMainClass[] = "QarnvodSampleHost";
constexpr char kPaneClass[] = "QarnvodPlayerPane";
constexpr UINT kPositionIntervalMs = 250;
constexpr int kMinimumClientHeight = 240;
constexpr int kPlayerIcon = 102; // the plug-in's icon group
// A button's frame, its inner margins and the shadow of disabled text.
constexpr int kButtonPadding = 28;
constexpr int kCheckBoxWidth = 24;

struct ButtonSpec {
    int id;
    const char* text;
    DWORD style;
};

// Indexed by BarButton, so the order must follow that enum: layoutControlBar hands out the
// positions, and app().buttons keeps the handles, under the same index.
const ButtonSpec kButtons[kButtonCount] = {
    {kIdPlayPause, "Pause", BS_PUSHBUTTON}, // the wider of its two texts, for the measure
    {kIdStop, "Stop", BS_PUSHBUTTON},
    {kIdPrevious, "Previous", BS_PUSHBUTTON},
    {kIdNext, "Next", BS_PUSHBUTTON},
    // Checked while in full screen, following the player rather than the clicks.
    {kIdFullScreen, "Full screen", BS_CHECKBOX | BS_PUSHLIKE},
    {kIdSnapshot, "Snapshot", BS_PUSHBUTTON},
};

// The control starts with no size, since the first WM_SIZE places it. For a child window the menu
// parameter carries the control's identifier. app().font must be set before this is called.
HWND createControl(HWND parent, const char* className, const char* text, DWORD style, int id) {
    HWND control =
        CreateWindowExA(0, className, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), app().instance, nullptr);
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(app().font), FALSE);
    return control;
}

void place(HWND control, const BarRect& r) {
    MoveWindow(control, r.x, r.y, r.width, r.height, TRUE);
}

// Turns a width and height into right and bottom edges, as GDI wants them: {20, 460, 120, 18}
// becomes {20, 460, 140, 478}.
RECT toRect(const BarRect& r) {
    return {r.x, r.y, r.x + r.width, r.y + r.height};
}

int textWidth(HDC dc, const char* text) {
    SIZE size{};
    GetTextExtentPoint32A(dc, text, lstrlenA(text), &size);
    return size.cx;
}

// Every label in the font it is drawn with, so that none is cut off (a Chinese system font is
// wider than the default one).
ControlBarWidths measureControls(HWND window) {
    // The defaults are lower bounds: a button whose text and padding need 70 pixels grows from 64
    // to 70, one that needs 50 stays at 64.
    ControlBarWidths widths = defaultControlBarWidths();
    HDC dc = GetDC(window);
    HGDIOBJ old = SelectObject(dc, app().font);
    for (int i = 0; i < kButtonCount; ++i) {
        const int needed = textWidth(dc, kButtons[i].text) + kButtonPadding;
        widths.buttons[i] = needed > widths.buttons[i] ? needed : widths.buttons[i];
    }
    // Measured with three-digit minutes, so that media longer than 99:59 still fits.
    const int time = textWidth(dc, "000:00 / 000:00");
    widths.timeText = time > widths.timeText ? time : widths.timeText;
    const int volume = textWidth(dc, "Volume");
    widths.volumeLabel = volume > widths.volumeLabel ? volume : widths.volumeLabel;
    const int mute = textWidth(dc, "Mute") + kCheckBoxWidth;
    widths.muteBox = mute > widths.muteBox ? mute : widths.muteBox;
    // The old font goes back in before the device context is released; app().font must not stay
    // selected in it.
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    return widths;
}

// The text after a tab is only shown; the keys themselves come from createShortcuts, which uses
// the same identifiers, so both end in onMainCommand. The popups belong to the bar once attached
// and are destroyed with it.
HMENU createMenuBar() {
    HMENU file = CreatePopupMenu();
    AppendMenuA(file, MF_STRING, kIdOpen, "&Open...\tCtrl+O");
    AppendMenuA(file, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(file, MF_STRING, kIdExit, "E&xit");
    HMENU playback = CreatePopupMenu();
    AppendMenuA(playback, MF_STRING, kIdPlayPauseKey, "&Play / Pause\tSpace");
    AppendMenuA(playback, MF_STRING, kIdStopCommand, "&Stop");
    AppendMenuA(playback, MF_STRING, kIdSeekBack, "&Back 5 s\tLeft");
    AppendMenuA(playback, MF_STRING, kIdSeekForward, "&Forward 5 s\tRight");
    AppendMenuA(playback, MF_STRING, kIdPreviousKey, "P&revious\tP");
    AppendMenuA(playback, MF_STRING, kIdNextKey, "&Next\tN");
    AppendMenuA(playback, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(playback, MF_STRING, kIdFullScreenKey, "F&ull screen\tF");
    AppendMenuA(playback, MF_STRING, kIdMuteKey, "&Mute\tM");
    AppendMenuA(playback, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(playback, MF_STRING, kIdDvdTitleMenu, "DVD &title menu");
    AppendMenuA(playback, MF_STRING, kIdDvdRootMenu, "DVD r&oot menu");
    HMENU bar = CreateMenu();
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(playback), "&Playback");
    return bar;
}

// ---- The player pane: the plug-in's host window, with the control bar at its bottom. ----

bool onPaneCreate(HWND pane) {
    HostApp& a = app();
    // Stored here because CreateWindowExA has not yet returned to onMainCreate, while messages
    // that use app().pane can already arrive.
    a.pane = pane;
    for (int i = 0; i < kButtonCount; ++i) {
        a.buttons[i] = createControl(pane, "BUTTON", kButtons[i].text,
                                     WS_TABSTOP | kButtons[i].style, kButtons[i].id);
    }
    // The table's "Pause" is there for the measuring; nothing is playing yet, so the button starts
    // with the other text.
    SetWindowTextA(a.buttons[kButtonPlayPause], "Play");
    a.seekBar =
        createControl(pane, TRACKBAR_CLASSA, "", WS_TABSTOP | TBS_HORZ | TBS_NOTICKS, kIdSeekBar);
    a.timeText = createControl(pane, "STATIC", "00:00 / 00:00", SS_RIGHT, kIdTimeText);
    a.volumeLabel = createControl(pane, "STATIC", "Volume", SS_RIGHT, kIdVolumeLabel);
    a.volumeBar =
        createControl(pane, TRACKBAR_CLASSA, "", WS_TABSTOP | TBS_HORZ | TBS_NOTICKS, kIdVolumeBar);
    // The slider counts 0 to 100, whereas app().volume runs to 65535; position 100 matches the
    // full volume the host starts with.
    SendMessageA(a.volumeBar, TBM_SETRANGE, FALSE, MAKELPARAM(0, 100));
    SendMessageA(a.volumeBar, TBM_SETPOS, TRUE, 100);
    a.muteBox = createControl(pane, "BUTTON", "Mute", WS_TABSTOP | BS_AUTOCHECKBOX, kIdMute);
    // Has to come before the first WM_SIZE, which lays out the bar with these widths.
    a.barWidths = measureControls(pane);
    return a.muteBox != nullptr;
}

void onPaneSize(int width, int height) {
    HostApp& a = app();
    const ControlBarLayout layout = layoutControlBar(width, height, a.barWidths);
    for (int i = 0; i < kButtonCount; ++i) {
        place(a.buttons[i], layout.buttons[i]);
    }
    place(a.seekBar, layout.seekBar);
    place(a.timeText, layout.timeText);
    place(a.volumeLabel, layout.volumeLabel);
    place(a.volumeBar, layout.volumeBar);
    place(a.muteBox, layout.muteBox);
    const RECT bar = toRect(layout.bar);
    // The status line is painted on the pane and is no control that moves by itself, so the bar is
    // erased and drawn again at its new place.
    InvalidateRect(a.pane, &bar, TRUE);
    // The plug-in fits the picture into the new client area (less the control bar).
    if (a.playerReady) {
        // Sizes also arrive while the window is being built, before the plug-in is initialised,
        // hence the test of playerReady.
        a.plugin.call(VOD_RELAYOUT);
    }
}

// Black behind the video, the usual dialog colour under the controls. The plug-in erases the
// pane too (through this handler) when it draws its open feedback.
LRESULT onPaneErase(HDC dc) {
    RECT client;
    GetClientRect(app().pane, &client);
    const ControlBarLayout layout = layoutControlBar(client.right, client.bottom, app().barWidths);
    // The video area ends where the bar begins: a client area of 800 by 480 is black down to 426
    // and has the dialog colour in the last 54 rows.
    RECT video = {0, 0, client.right, layout.bar.y};
    RECT bar = toRect(layout.bar);
    FillRect(dc, &video, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    FillRect(dc, &bar, GetSysColorBrush(COLOR_BTNFACE));
    // Nonzero tells Windows that the background is done; the pane's class has no brush to do it
    // with.
    return 1;
}

// The status line, drawn by the host itself where the plug-in's open feedback appears.
void onPanePaint() {
    HostApp& a = app();
    PAINTSTRUCT paint;
    // BeginPaint sends WM_ERASEBKGND first when an erase is pending, so the text goes onto a fresh
    // background and can be drawn transparently.
    HDC dc = BeginPaint(a.pane, &paint);
    RECT client;
    GetClientRect(a.pane, &client);
    RECT status = toRect(layoutControlBar(client.right, client.bottom, a.barWidths).status);
    HGDIOBJ oldFont = SelectObject(dc, a.font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    DrawTextA(dc, a.status.c_str(), -1, &status,
              DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    SelectObject(dc, oldFont);
    EndPaint(a.pane, &paint);
}

void onPaneCommand(int id, int code) {
    // BN_CLICKED is 0, the same code a menu command carries, so menu commands pass this test and
    // end in the default case below.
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
        // A BS_CHECKBOX button does not change its own mark on a click, so the mark still shows
        // the state before it: unchecked asks for full screen, checked asks to leave it.
        setFullScreen(SendMessageA(app().buttons[kButtonFullScreen], BM_GETCHECK, 0, 0) !=
                      BST_CHECKED);
        break;
    case kIdSnapshot:
        takeSnapshot("");
        break;
    case kIdMute:
        // BS_AUTOCHECKBOX has already flipped the mark when the click arrives, so here the mark is
        // the wanted state and is passed on without inversion.
        setMute(SendMessageA(app().muteBox, BM_GETCHECK, 0, 0) == BST_CHECKED);
        break;
    default:
        break;
    }
}

void onHorizontalScroll(HWND control, int request) {
    // Both trackbars report to the pane through WM_HSCROLL, and only the handle tells them apart.
    if (control == app().seekBar) {
        onSeekBarScroll(request);
    } else if (control == app().volumeBar) {
        onVolumeBarScroll();
    }
}

LRESULT CALLBACK paneWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        // Returning -1 from WM_CREATE destroys the window and makes CreateWindowExA return null,
        // which onMainCreate then sees in a.pane.
        return onPaneCreate(window) ? 0 : -1;
    case WM_SIZE:
        onPaneSize(LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_ERASEBKGND:
        return onPaneErase(reinterpret_cast<HDC>(wParam));
    case WM_PAINT:
        onPanePaint();
        return 0;
    case WM_COMMAND:
        onPaneCommand(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_HSCROLL:
        onHorizontalScroll(reinterpret_cast<HWND>(lParam), LOWORD(wParam));
        return 0;
    case kPlayerNotifyMessage:
        onPlayerNotification(wParam, lParam);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

// ---- The main window: the menu bar, the pane and the playlist beside it. ----

bool onMainCreate(HWND window) {
    HostApp& a = app();
    a.window = window;
    // The font has to be set before the pane is created: onPaneCreate runs inside that call and
    // uses it for the controls and for measuring.
    a.font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    a.pane = CreateWindowExA(0, kPaneClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 0, 0,
                             window, nullptr, a.instance, nullptr);
    a.playlistCount = createControl(window, "STATIC", "0 / 0", SS_CENTER, kIdPlaylistCount);
    a.playlistBox =
        createControl(window, "LISTBOX", "",
                      WS_VSCROLL | WS_BORDER | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, kIdPlaylist);
    // The files a user drops on the window become the playlist.
    DragAcceptFiles(window, TRUE);
    addAboutItem(window);
    return a.pane != nullptr && a.playlistBox != nullptr;
}

void onMainSize(UINT kind, int width, int height) {
    HostApp& a = app();
    // A minimised window reports a size of 0 by 0; laying out for that would collapse the pane and
    // make the plug-in refit its picture to nothing.
    if (kind == SIZE_MINIMIZED) {
        return;
    }
    const MainLayout layout = layoutMainWindow(width, height);
    // Moving the pane sends it WM_SIZE when its size changes, and onPaneSize then places the bar's
    // controls.
    place(a.pane, layout.pane);
    // Without room for the playlist both rectangles are zero, which shrinks the two controls out
    // of sight without hiding them.
    place(a.playlistCount, layout.playlistCount);
    place(a.playlistBox, layout.playlist);
}

void onMainCommand(int id, int code) {
    switch (id) {
    case kIdOpen:
        openFilesFromDialog();
        break;
    case kIdExit:
        // Posted rather than called, so that this command is finished before onClose destroys the
        // window; the title bar's close button ends in the same handler.
        PostMessageA(app().window, WM_CLOSE, 0, 0);
        break;
    case kIdPlayPauseKey:
        playOrPause();
        break;
    case kIdStopCommand:
        stop();
        break;
    case kIdSeekBack:
        seekBy(-kSeekStepSeconds);
        break;
    case kIdSeekForward:
        seekBy(kSeekStepSeconds);
        break;
    case kIdPreviousKey:
        previous();
        break;
    case kIdNextKey:
        next();
        break;
    case kIdFullScreenKey:
        // The key has no mark to read as the button has, so the player is asked for its state and
        // the opposite is requested.
        setFullScreen(app().plugin.call(VOD_IS_FULLSCREEN) == 0);
        break;
    case kIdMuteKey:
        setMute(app().plugin.call(VOD_IS_MUTED) == 0);
        break;
    case kIdDvdTitleMenu:
        showDvdMenu(false);
        break;
    case kIdDvdRootMenu:
        showDvdMenu(true);
        break;
    case kIdPlaylist:
        if (code == LBN_DBLCLK) {
            // The index counts from 0; LB_ERR means that no entry is selected, and then the double
            // click does nothing.
            const LRESULT index = SendMessageA(app().playlistBox, LB_GETCURSEL, 0, 0);
            if (index != LB_ERR) {
                selectEntry(static_cast<int>(index));
            }
        }
        break;
    default:
        break;
    }
}

void onDropFiles(HDROP drop) {
    std::vector<std::string> files;
    // With index 0xFFFFFFFF the function returns the number of dropped files instead of a path.
    const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        char path[MAX_PATH] = "";
        // A result of 0 means no path was obtained, and that file is left out of the list.
        if (DragQueryFileA(drop, i, path, MAX_PATH) > 0) {
            files.push_back(path);
        }
    }
    // Frees the drop handle, which is possible here because the paths have been copied into
    // strings; the opening that follows no longer needs it.
    DragFinish(drop);
    openFiles(files, "dropped");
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
    // The position timer runs from here until onClose, whether or not media is open, and calls
    // syncControls four times a second.
    SetTimer(app().window, kPositionTimer, kPositionIntervalMs, nullptr);
    openStartMedia();
    startScript();
}

void onMinimumSize(MINMAXINFO* info) {
    // Windows asks for this even before WM_CREATE, when barWidths still holds the defaults: the
    // client area is then 772 by 240, and measured widths can raise the 772 later.
    RECT frame = {0, 0, minimumPaneWidth(app().barWidths), kMinimumClientHeight};
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, TRUE);
    // AdjustWindowRect moves the left and top edges below zero, so the window's size is the
    // difference of the edges and not right and bottom alone.
    info->ptMinTrackSize.x = frame.right - frame.left;
    info->ptMinTrackSize.y = frame.bottom - frame.top;
}

// The plug-in goes before the window: VOD_TEARDOWN stops playback (leaving full screen), gives
// the pane its own procedure back and releases the engine and the hooks.
void onClose() {
    HostApp& a = app();
    KillTimer(a.window, kPositionTimer);
    KillTimer(a.window, kScriptTimer);
    if (a.playerReady) {
        a.plugin.call(VOD_TEARDOWN);
        // Cleared before DestroyWindow, so that a size change while the windows go no longer calls
        // the plug-in.
        a.playerReady = false;
    }
    DestroyWindow(a.window);
}

LRESULT CALLBACK mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        return onMainCreate(window) ? 0 : -1;
    case WM_SIZE:
        onMainSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_COMMAND:
        onMainCommand(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of a system command belong to the system.
        if ((wParam & 0xFFF0) == kSysCommandAbout) {
            showAboutBox(window);
            return 0;
        }
        // Other system commands must reach the default procedure, which does the moving, sizing,
        // minimising and closing.
        return DefWindowProcA(window, message, wParam, lParam);
    case WM_DROPFILES:
        onDropFiles(reinterpret_cast<HDROP>(wParam));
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
        // Ends the message loop. It belongs to WM_DESTROY, so it runs only once the window is
        // really going.
        PostQuitMessage(0);
        return 0;
    case kStartMessage:
        onStart();
        return 0;
    case kSyncMessage:
        syncControls();
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

bool registerClass(const char* name, WNDPROC procedure, HINSTANCE instance, HICON icon,
                   HBRUSH background) {
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hIcon = icon;
    windowClass.lpszClassName = name;
    windowClass.hbrBackground = background;
    return RegisterClassExA(&windowClass) != 0;
}

} // namespace

HWND createHostWindow(HINSTANCE instance, int clientWidth, int clientHeight) {
    // The plug-in's own icon (icon group 102 of qarnvod.dll), else the system's.
    HICON icon = LoadIconA(app().plugin.module(), MAKEINTRESOURCEA(kPlayerIcon));
    // The plug-in has to be loaded before this point for its icon to be found; otherwise the
    // window gets the system's.
    if (icon == nullptr) {
        icon = LoadIcon(nullptr, IDI_APPLICATION);
    }
    // No brush for the pane: its WM_ERASEBKGND paints the video area and the bar.
    if (!registerClass(kMainClass, mainWindowProc, instance, icon,
                       GetSysColorBrush(COLOR_BTNFACE)) ||
        !registerClass(kPaneClass, paneWindowProc, instance, nullptr, nullptr)) {
        return nullptr;
    }
    // The children are clipped: the host's painting stays off the video and the list.
    const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    // The requested size is that of the client area; frame, caption and one line of menu are added
    // to it.
    RECT frame = {0, 0, clientWidth, clientHeight};
    AdjustWindowRect(&frame, style, TRUE);
    // On return the pane and all controls exist, since WM_CREATE is handled inside this call. The
    // style has no WS_VISIBLE, so showing the window is left to the caller; the menu bar is
    // destroyed with the window.
    return CreateWindowExA(WS_EX_ACCEPTFILES, kMainClass, "qarnvod sample host", style,
                           CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left,
                           frame.bottom - frame.top, nullptr, createMenuBar(), instance, nullptr);
}

// These are virtual keys, so Caps Lock makes no difference, and each matches only with the
// modifiers given: plain O does not open the dialog. The commands are meant for the main window,
// as the pane does not handle these identifiers. The caller owns the returned table.
HACCEL createShortcuts() {
    ACCEL keys[] = {
        {FVIRTKEY, VK_SPACE, kIdPlayPauseKey}, {FVIRTKEY, VK_LEFT, kIdSeekBack},
        {FVIRTKEY, VK_RIGHT, kIdSeekForward},  {FVIRTKEY, 'F', kIdFullScreenKey},
        {FVIRTKEY, 'M', kIdMuteKey},           {FVIRTKEY, 'N', kIdNextKey},
        {FVIRTKEY, 'P', kIdPreviousKey},       {FVIRTKEY | FCONTROL, 'O', kIdOpen},
    };
    return CreateAcceleratorTableA(keys, int(sizeof keys / sizeof keys[0]));
}
