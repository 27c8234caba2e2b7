#include "plugin_host.h"

namespace {

const char kHostClass[] = "QarnvodEndToEndHost";
const char* const kLibraries[] = {"Brastel.dll", "Velunor.dll", "Tamsic.dll", "Nuvaro.dll",
                                  "Tresk.dll"};
constexpr int kDvdNavigationPosition = 9;
constexpr int kTitlesPosition = 6;
constexpr int kChaptersPosition = 7;
constexpr int kSubtitlesPosition = 9;
constexpr int kAudioPosition = 10;

PluginHost* current; // the running test, for the window procedure, the hook and the timer
DvdMenuItems* popupReading;

std::string moduleFile(HMODULE module) {
    char path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameA(module, path, MAX_PATH);
    return std::string(path, n);
}

BOOL CALLBACK collectWindow(HWND window, LPARAM list) {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

void destroyThreadWindows() {
    for (int round = 0; round < 4; ++round) {
        std::vector<HWND> windows;
        EnumThreadWindows(GetCurrentThreadId(), collectWindow, reinterpret_cast<LPARAM>(&windows));
        if (windows.empty()) {
            return;
        }
        for (HWND window : windows) {
            if (IsWindow(window)) {
                DestroyWindow(window);
            }
        }
    }
}

void dispatchQueued() {
    MSG msg;
    for (int i = 0; i < 10000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

std::vector<std::string> itemTexts(HMENU menu) {
    std::vector<std::string> texts;
    const int count = menu != nullptr ? GetMenuItemCount(menu) : 0;
    for (int i = 0; i < count; ++i) {
        char text[256] = {};
        GetMenuStringA(menu, UINT(i), text, sizeof text, MF_BYPOSITION);
        texts.push_back(text);
    }
    return texts;
}

} // namespace

std::string programFolder() {
    const std::string exe = moduleFile(nullptr);
    return exe.substr(0, exe.find_last_of("\\/"));
}

std::string PluginHost::pluginFolder() const {
    return programFolder();
}

void PluginHost::SetUp() {
    current = this;
    hook_ = SetWindowsHookExA(WH_GETMESSAGE, getMessageHookProc, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook_, nullptr);

    WNDCLASSA wc = {};
    wc.lpfnWndProc = hostWindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<const char*>(IDC_ARROW));
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = kHostClass;
    RegisterClassA(&wc);
    host_ = CreateWindowExA(0, kHostClass, "qarnvod end-to-end host",
                            WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, kHostWidth, kHostHeight,
                            nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(host_, nullptr);
    // Wine may or may not draw a frame: size the client area, whatever the frame turned out.
    for (int attempt = 0; attempt < 3; ++attempt) {
        RECT client, outer;
        GetClientRect(host_, &client);
        GetWindowRect(host_, &outer);
        const int dw = kHostWidth - client.right;
        const int dh = kHostHeight - client.bottom;
        if (dw == 0 && dh == 0) {
            break;
        }
        SetWindowPos(host_, nullptr, 0, 0, outer.right - outer.left + dw,
                     outer.bottom - outer.top + dh, SWP_NOMOVE | SWP_NOZORDER);
    }
    UpdateWindow(host_);
    pump(0);

    const std::string folder = pluginFolder();
    // Its libraries from its own folder, not from the program's.
    plugin_ =
        LoadLibraryExA((folder + "\\qarnvod.dll").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    ASSERT_NE(plugin_, nullptr) << "cannot load qarnvod.dll from " << folder << " (error "
                                << GetLastError() << ")";
    entry_ = reinterpret_cast<VodHandleCommandFn>(
        reinterpret_cast<void*>(GetProcAddress(plugin_, VOD_EXPORT_NAME)));
    ASSERT_NE(entry_, nullptr);
    for (const char* library : kLibraries) {
        HMODULE module = GetModuleHandleA(library);
        ASSERT_NE(module, nullptr) << library << " was not loaded with the plug-in";
        EXPECT_EQ(0, lstrcmpiA(moduleFile(module).c_str(), (folder + "\\" + library).c_str()))
            << "the plug-in's " << library << " is " << moduleFile(module)
            << ", not the stand-in beside it";
    }
}

void PluginHost::TearDown() {
    if (initialised_ && entry_ != nullptr) {
        call(VOD_TEARDOWN);
    }
    initialised_ = false;
    destroyThreadWindows();
    host_ = nullptr;
    pump(0);
    if (plugin_ != nullptr) {
        for (const char* name : {VOD_VIDEO_WINDOW_CLASS, VOD_FULLSCREEN_WINDOW_CLASS}) {
            UnregisterClassA(name, plugin_);
        }
        FreeLibrary(plugin_);
        plugin_ = nullptr;
        entry_ = nullptr;
    }
    UnregisterClassA(kHostClass, GetModuleHandleA(nullptr));
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    if (hook_ != nullptr) {
        UnhookWindowsHookEx(hook_);
        hook_ = nullptr;
    }
    current = nullptr;
}

int PluginHost::call(int command, intptr_t p1, intptr_t p2) {
    return entry_(host_, command, static_cast<int>(p1), static_cast<int>(p2));
}

void PluginHost::initPlayer() {
    ASSERT_EQ(1, call(VOD_INIT, 0, kNotifyMessage)) << "VOD_INIT failed";
    initialised_ = true;
}

HWND PluginHost::videoWindow() const {
    return FindWindowExA(host_, nullptr, VOD_VIDEO_WINDOW_CLASS, nullptr);
}

RECT PluginHost::videoScreenRect() const {
    RECT r = {};
    GetClientRect(videoWindow(), &r);
    MapWindowPoints(videoWindow(), nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

std::vector<Notification> PluginHost::notificationsOf(int code) const {
    std::vector<Notification> found;
    for (const Notification& n : notifications_) {
        if (n.code == code) {
            found.push_back(n);
        }
    }
    return found;
}

void PluginHost::onNotification(int code, std::function<void(const Notification&)> handler) {
    handlers_[code] = std::move(handler);
}

void PluginHost::pump(int ms) {
    const DWORD start = GetTickCount();
    for (;;) {
        dispatchQueued();
        const DWORD elapsed = GetTickCount() - start;
        if (ms <= 0 || elapsed >= DWORD(ms)) {
            return;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, DWORD(ms) - elapsed, QS_ALLINPUT);
    }
}

bool PluginHost::pumpUntil(const std::function<bool()>& done, int timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        dispatchQueued();
        if (done()) {
            return true;
        }
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= DWORD(timeoutMs)) {
            return false;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

bool PluginHost::waitForNotification(int code, int timeoutMs, size_t n) {
    return pumpUntil([&] { return notificationsOf(code).size() >= n; }, timeoutMs);
}

e2e::QuadrantReading
PluginHost::waitForPicture(const std::function<bool(const e2e::QuadrantReading&)>& wanted,
                           int timeoutMs) {
    e2e::QuadrantReading shown;
    pumpUntil(
        [&] {
            shown = e2e::readShownFrame(videoScreenRect());
            return shown.oneFrame() && wanted(shown);
        },
        timeoutMs);
    return shown;
}

e2e::QuadrantReading PluginHost::waitForSteadyPicture(int steadyMs, int timeoutMs) {
    e2e::QuadrantReading steady;
    DWORD steadySince = GetTickCount();
    bool first = true;
    pumpUntil(
        [&] {
            const e2e::QuadrantReading now = e2e::readShownFrame(videoScreenRect());
            if (first || !now.oneFrame() || now.clip() != steady.clip() ||
                now.frame() != steady.frame()) {
                first = false;
                steady = now;
                steadySince = GetTickCount();
                return false;
            }
            return GetTickCount() - steadySince >= static_cast<DWORD>(steadyMs);
        },
        timeoutMs);
    return steady;
}

DvdMenuItems PluginHost::readDvdMenusFromPopup() {
    DvdMenuItems items;
    popupReading = &items;
    // A thread timer: it runs inside the menu's own modal loop while the popup is open.
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, popupTimerProc);
    PostMessageA(videoWindow(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(40, 40));
    pumpUntil([&] { return items.popupSeen; }, 3000);
    KillTimer(nullptr, timer);
    popupReading = nullptr;
    pump(50);
    return items;
}

void CALLBACK PluginHost::popupTimerProc(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND popup = FindWindowA("#32768", nullptr);
    if (popupReading == nullptr || popup == nullptr || !IsWindowVisible(popup)) {
        return;
    }
    HMENU menu = reinterpret_cast<HMENU>(SendMessageA(popup, MN_GETHMENU, 0, 0));
    HMENU dvd = menu != nullptr ? GetSubMenu(menu, kDvdNavigationPosition) : nullptr;
    popupReading->titles = itemTexts(dvd != nullptr ? GetSubMenu(dvd, kTitlesPosition) : nullptr);
    popupReading->chapters =
        itemTexts(dvd != nullptr ? GetSubMenu(dvd, kChaptersPosition) : nullptr);
    popupReading->subtitles =
        itemTexts(dvd != nullptr ? GetSubMenu(dvd, kSubtitlesPosition) : nullptr);
    popupReading->audio = itemTexts(dvd != nullptr ? GetSubMenu(dvd, kAudioPosition) : nullptr);
    popupReading->popupSeen = true;
    KillTimer(nullptr, timer);
    EndMenu();
}

LRESULT CALLBACK PluginHost::hostWindowProc(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
    if (current != nullptr && message == kNotifyMessage) {
        current->record(window, wParam, lParam);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void PluginHost::record(HWND window, WPARAM wParam, LPARAM lParam) {
    const bool fromQueue = retrievedPending_ && lastRetrieved_.hwnd == window &&
                           lastRetrieved_.message == kNotifyMessage &&
                           lastRetrieved_.wParam == wParam && lastRetrieved_.lParam == lParam;
    retrievedPending_ = false;
    Notification n;
    n.code = static_cast<int>(wParam);
    n.value = lParam;
    n.sent = !fromQueue;
    n.tick = GetTickCount();
    if (n.code == NOTIFY_OPENED && lParam != 0) {
        n.text = reinterpret_cast<const char*>(lParam);
    }
    notifications_.push_back(n);
    auto handler = handlers_.find(n.code);
    if (handler != handlers_.end()) {
        handler->second(n);
    }
}

LRESULT CALLBACK PluginHost::getMessageHookProc(int code, WPARAM removal, LPARAM lParam) {
    if (code == HC_ACTION && removal == PM_REMOVE && current != nullptr) {
        current->lastRetrieved_ = *reinterpret_cast<const MSG*>(lParam);
        current->retrievedPending_ = true;
    }
    return CallNextHookEx(nullptr, code, removal, lParam);
}
