#include "playback/open.h"

#include "closed/PlaybackEngine.h"
#include "playback/display_name.h"
#include "playback/monitor.h"
#include "playback/settings.h"
#include "playback/transport.h"
#include "playlist/navigation.h"
#include "plugin/guard.h"
#include "plugin/notify.h"
#include "plugin/PlayerState.h"
#include "plugin/still_current.h"
#include "qarnvod.h"
#include "video/video_window.h"

#include <stdio.h>
#include <string.h>

namespace {

constexpr UINT_PTR kErrorBoxTimerId = 1181;
constexpr UINT kErrorBoxPeriodMs = 1000;
constexpr UINT_PTR kMonitorTimerId = 1;
constexpr UINT kMonitorPeriodMs = 500;
constexpr int kTextLeft = 20;
constexpr int kTextAboveBottom = 20;
constexpr COLORREF kTextColour = 0x000000FF;

const char kBufferingFormat[] = "正在缓冲:%d%%";
const char kOpenFailedText[] = "文件打开失败,请与管理员联系!";
const char kOpenFailedCaption[] = "Error";
const char kDialogClass[] = "#32770";

// Before VOD_INIT there is no host window: a null window would invalidate every window of the
// desktop, so nothing is drawn then.
void invalidateHost() {
    if (player.hostWindow) {
        InvalidateRect(player.hostWindow, nullptr, TRUE);
    }
}

// ---- The error box --------------------------------------------------------------------------
// The closer closes the box this open showed and no other: not an "Error" box of another
// program or thread, nor one the host opens, before or while ours is up. So the box is noted
// by its handle as it is created.

struct ErrorBox {
    HWND window = nullptr;
    DWORD shownAt = 0;
};
ErrorBox currentErrorBox;
HHOOK errorBoxHook = nullptr;

bool isErrorBox(HWND window) {
    char className[16] = {};
    char title[16] = {};
    GetClassNameA(window, className, sizeof className);
    GetWindowTextA(window, title, sizeof title);
    return strcmp(className, kDialogClass) == 0 && strcmp(title, kOpenFailedCaption) == 0;
}

void stopNotingErrorBox() {
    if (errorBoxHook) {
        UnhookWindowsHookEx(errorBoxHook);
        errorBoxHook = nullptr;
    }
}

// The first top-level dialog created on this thread once MessageBoxA has started is its box.
LRESULT CALLBACK noteErrorBox(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND) {
        HWND window = reinterpret_cast<HWND>(wParam);
        const CREATESTRUCTA* create = reinterpret_cast<CBT_CREATEWNDA*>(lParam)->lpcs;
        char className[16] = {};
        GetClassNameA(window, className, sizeof className);
        if ((create->style & WS_CHILD) == 0 && strcmp(className, kDialogClass) == 0) {
            currentErrorBox.window = window;
            stopNotingErrorBox();
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void armErrorBoxCloser(UINT periodMs) {
    SetTimer(player.videoWindow, kErrorBoxTimerId, periodMs, errorBoxCloserProc);
}

void showOpenErrorBox() {
    // The host may have started this open from inside the box of another one: that box takes
    // its own turn again afterwards.
    ErrorBox outer = currentErrorBox;
    currentErrorBox = ErrorBox{nullptr, GetTickCount()};
    errorBoxHook = SetWindowsHookExA(WH_CBT, noteErrorBox, nullptr, GetCurrentThreadId());
    armErrorBoxCloser(kErrorBoxPeriodMs);
    {
        HostCodeRuns boxDispatchesTheHostsMessages;
        MessageBoxA(nullptr, kOpenFailedText, kOpenFailedCaption, MB_ICONERROR);
    }
    stopNotingErrorBox();
    currentErrorBox = outer;
    if (outer.window && IsWindow(outer.window)) {
        // Ours took over its timer (one identifier for all): give it back what is left.
        DWORD elapsed = GetTickCount() - outer.shownAt;
        armErrorBoxCloser(elapsed < kErrorBoxPeriodMs ? kErrorBoxPeriodMs - elapsed
                                                      : USER_TIMER_MINIMUM);
    }
}

// ---- The failure chain ----------------------------------------------------------------------
// A refused entry moves on to the next one, which may be refused too. The chain runs as a loop
// in the open that started it, so a long run of failures costs no more stack than one; with
// looping on, it ends once every entry has failed once in a row.

bool failureChainRunning = false;
bool failureAdvancePending = false;

void advanceAfterFailedOpen() {
    if (failureChainRunning) {
        failureAdvancePending = true; // the open that started the chain moves on
        return;
    }
    failureChainRunning = true;
    int32_t failuresInARow = 0;
    failureAdvancePending = true;
    while (failureAdvancePending) {
        failureAdvancePending = false;
        ++failuresInARow;
        if (player.loopPlaylist && failuresInARow > player.lastIndex) {
            stopMedia();
            break;
        }
        if (!nextEntry()) {
            break;
        }
    }
    failureChainRunning = false;
}

// ---- Play information -----------------------------------------------------------------------

// Shows the host's play information from the clipboard, or counts the buffering text up.
// True when play information was there.
bool showPlayInformation() {
    UINT format = RegisterClipboardFormatA(VOD_CLIPBOARD_FORMAT);
    bool found = false;
    if (OpenClipboard(nullptr)) {
        HANDLE data = GetClipboardData(format);
        if (data) {
            found = true;
            // Any program can put this text there: never read past the block, terminator or not.
            const char* text = static_cast<const char*>(GlobalLock(data));
            if (text) {
                showInfoText(text, strnlen(text, GlobalSize(data)));
                GlobalUnlock(data);
            }
        }
        CloseClipboard();
    }
    if (found) {
        if (OpenClipboard(nullptr)) {
            EmptyClipboard();
            CloseClipboard();
        }
        Sleep(500);
    } else {
        for (int percent = 20; percent <= 100; percent += 20) {
            Sleep(100);
            showBufferingText(percent);
        }
    }
    return found;
}

// ---- The open itself --------------------------------------------------------------------------

struct OpenProgress {
    bool countUpShown = false; // play information was looked for and not found
    int result = 1;
};

// The host ended or replaced this open while the engine was opening the file. When the engine
// is still the player's and no file of the host's took the place of this one, the file the
// engine opened is closed again, so that the engine holds nothing the player does not know of.
void closeOvertakenOpen(PlaybackEngine* engine, const StillCurrent& samePlayer, int32_t opened) {
    if (opened && samePlayer && !player.mediaOpen) {
        engine->close();
    }
}

// Steps 7 to 20 of the open. After every call that may run the host's code the open goes on
// only while its file is still current; until the host has been told of the open, an open the
// host overtook counts as nothing opened.
void openInEngine(const char* path, const char* displayName, int autoPlay, OpenProgress& progress) {
    StillCurrent current(player.fileGeneration);
    StillCurrent samePlayer(player.playerGeneration);
    StillCurrent sameList(player.listGeneration);
    PlaybackEngine* engine = player.engine;
    HWND window = player.videoWindow;
    int32_t opened = engine->open(window, path, 0, 0);
    if (!current) {
        closeOvertakenOpen(engine, samePlayer, opened);
        return;
    }
    if (opened == 0) {
        showOpenErrorBox();
        if (!current || !sameList) {
            return; // stopped, torn down or given a new list while the box was up: no chain
        }
        advanceAfterFailedOpen();
        showBufferingText(100);
        invalidateHost();
        return;
    }
    progress.countUpShown = !showPlayInformation(); // the host paints meanwhile
    if (!current) {
        closeOvertakenOpen(engine, samePlayer, opened);
        return;
    }
    player.mediaOpen = 1;
    player.mediaWindow = window;

    // The engine writes the size when its call ends: into locals, so that nothing it writes
    // lands on the fields of a file the host opened meanwhile.
    int32_t width = player.videoWidth;
    int32_t height = player.videoHeight;
    engine->control(ENGINE_PICTURE_SIZE, reinterpret_cast<intptr_t>(&width),
                    reinterpret_cast<intptr_t>(&height));
    if (!current) {
        return;
    }
    player.videoWidth = width;
    player.videoHeight = height;
    player.hasVideo = player.videoWidth > 0 && player.videoHeight > 0;
    int32_t lengthMs = engine->control(ENGINE_LENGTH_MS, 0, 0);
    if (!current) {
        return;
    }
    player.durationMs = lengthMs == 0 ? 1 : lengthMs;
    player.durationSec = static_cast<uint32_t>(player.durationMs / 1000);
    if (player.durationSec == 0) {
        player.durationSec = 1;
    }
    if (player.rangeStart == 0 && player.rangeEnd == 0) {
        player.rangeStart = 0;
        player.rangeEnd = player.durationSec;
    }
    if (player.hasVideo) {
        ShowWindow(window, SW_SHOWNORMAL);
    }
    installHostSubclass();
    setPictureLevel52(128);
    if (!current) {
        return;
    }
    player.monitorTimerId = SetTimer(window, kMonitorTimerId, kMonitorPeriodMs, monitorTimerProc);
    setMute(0);
    if (!current) {
        return;
    }
    notifyHost(NOTIFY_OPENED, reinterpret_cast<LPARAM>(displayName), true);
    progress.result = 0; // the host knows of the open from here on
    if (!current) {
        return;
    }
    if (autoPlay) {
        engine->play();
        if (!current) {
            return;
        }
        player.playing = 1;
    }
    if (progress.countUpShown) {
        showBufferingText(100);
    }
    invalidateHost();
}

} // namespace

int openMedia(const char* entryText, int autoPlay) {
    StillCurrent current(player.fileGeneration);
    // The entry is copied before anything is drawn: painting the host window runs the host's
    // code, which may replace the playlist that owns the text.
    char fullText[1024] = {};
    char displayName[260] = {};
    char path[1024] = {};
    if (entryText) {
        copyBounded(fullText, sizeof fullText, entryText);
        makeDisplayName(fullText, displayName, sizeof displayName);
        copyBounded(path, sizeof path, fullText);
    }
    showBufferingText(0);
    if (!entryText || !current) {
        return 1;
    }
    if (path[0] == '\0') {
        showBufferingText(100);
        invalidateHost();
        return 1;
    }
    if (player.mediaOpen) {
        int stopped = stopMedia();
        if (!current) {
            return 1;
        }
        if (stopped == 1) {
            showBufferingText(100);
            invalidateHost();
            return 1;
        }
        invalidateHost();
        return 0;
    }
    if (!player.engine) {
        invalidateHost(); // nothing opened: no engine to ask before VOD_INIT or after teardown
        return 1;
    }
    OpenProgress progress;
    bool chainWasRunning = failureChainRunning;
    if (!runGuarded([&] { openInEngine(path, displayName, autoPlay, progress); })) {
        failureChainRunning = chainWasRunning; // an exception may have cut the chain short
        if (progress.countUpShown) {
            showBufferingText(100);
        }
        invalidateHost();
        return 0;
    }
    return progress.result;
}

void showBufferingText(int percent) {
    char line[32];
    snprintf(line, sizeof line, kBufferingFormat, percent);
    showInfoText(line, strlen(line));
}

void showInfoText(const char* text, size_t length) {
    if (!player.hostWindow) {
        return;
    }
    RECT client = {};
    GetClientRect(player.hostWindow, &client);
    invalidateHost();
    PAINTSTRUCT paint;
    HDC dc;
    {
        HostCodeRuns hostErasesItsBackground;
        dc = BeginPaint(player.hostWindow, &paint);
    }
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, kTextColour);
    TextOutA(dc, kTextLeft, client.bottom - kTextAboveBottom, text, static_cast<int>(length));
    EndPaint(player.hostWindow, &paint);
}

void CALLBACK errorBoxCloserProc(HWND window, UINT, UINT_PTR timerId, DWORD) {
    HWND box = currentErrorBox.window;
    if (box && IsWindow(box) && isErrorBox(box)) {
        SendMessageA(box, WM_COMMAND, IDCANCEL, 0);
    }
    KillTimer(window, timerId);
}
