// qarnvod-host: the sample host application of qarnvod.dll.
//
// It shows what every host does: load the plug-in from its own folder, give it the host window
// with VOD_INIT, hand it a playlist, follow its notifications, drive it from buttons, and call
// VOD_TEARDOWN before unloading it. Everything runs on the one window thread, as the plug-in
// requires.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <commctrl.h>

#include "host/host_app.h"
#include "host/host_window.h"
#include "host/log.h"
#include "host/options.h"
#include "host/script_runner.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kClientWidth = 1160; // the pane and the playlist beside it
constexpr int kClientHeight = 640;

bool isFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A script run has nobody to click a message box away: it only prints.
int fail(const std::string& message, int exitCode) {
    std::fprintf(stderr, "qarnvod-host: %s\n", message.c_str());
    std::fflush(stderr);
    if (app().options.scriptFile.empty()) {
        MessageBoxA(nullptr, message.c_str(), "qarnvod sample host", MB_ICONERROR | MB_OK);
    }
    return exitCode;
}

// The command line's entries, then the playlist file's, as one list text.
bool loadPlaylist(std::string* error) {
    HostApp& a = app();
    std::vector<std::string> entries = a.options.entries;
    if (!a.options.playlistFile.empty()) {
        std::ifstream file(a.options.playlistFile, std::ios::binary);
        if (!file) {
            *error = "cannot read the playlist " + a.options.playlistFile;
            return false;
        }
        std::ostringstream text;
        text << file.rdbuf();
        for (const std::string& entry : playlistFileEntries(text.str())) {
            entries.push_back(entry);
        }
    }
    a.hasPlaylist = !entries.empty();
    a.entries = entries;
    a.listText = makeListText(entries);
    return true;
}

// VOD_INIT and the settings a host makes before the first open.
bool startPlayer(HWND window) {
    HostApp& a = app();
    // Bar reserve 1: the plug-in leaves the bottom 54 pixels of the client area to the host.
    if (!a.plugin.init(window, 1, kPlayerNotifyMessage)) {
        return false;
    }
    a.playerReady = true;
    // VOD_INIT turns the three mouse gestures off; this host wants all of them.
    a.plugin.call(VOD_SET_CLICK_TOGGLE, 1);
    a.plugin.call(VOD_SET_DBLCLICK_FULLSCREEN, 1);
    a.plugin.call(VOD_SET_CONTEXT_MENU, 1);
    // Without a loaded menu the right button does nothing.
    a.plugin.call(VOD_LOAD_MENU);
    a.plugin.call(VOD_SET_AUTO_NEXT, 1);
    a.plugin.call(VOD_SET_LOOP, a.options.loop ? 1 : 0);
    return true;
}

// The shortcuts act wherever the keyboard focus is: on the video, the controls or the list.
int runMessageLoop(HWND window) {
    HACCEL shortcuts = createShortcuts();
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        if (shortcuts != nullptr && TranslateAcceleratorA(window, shortcuts, &message)) {
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    if (shortcuts != nullptr) {
        DestroyAcceleratorTable(shortcuts);
    }
    return static_cast<int>(message.wParam);
}

} // namespace

HostApp& app() {
    static HostApp theApp;
    return theApp;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
    HostApp& a = app();
    a.instance = instance;
    a.options = parseHostOptions(std::vector<std::string>(__argv + 1, __argv + __argc), isFolder);
    if (!a.options.error.empty()) {
        return fail(a.options.error + "\n" + hostUsage(), 2);
    }
    std::string error;
    if (!loadPlaylist(&error) ||
        (!a.options.scriptFile.empty() && !loadScript(a.options.scriptFile, &error))) {
        return fail(error, 2);
    }

    INITCOMMONCONTROLSEX commonControls = {sizeof commonControls, ICC_BAR_CLASSES};
    InitCommonControlsEx(&commonControls);
    if (!a.plugin.load(&error)) {
        return fail(error, 1);
    }
    HWND window = createHostWindow(instance, kClientWidth, kClientHeight);
    if (window == nullptr) {
        a.plugin.unload();
        return fail("cannot create the main window", 1);
    }
    // The plug-in's host window is the player pane, beside the playlist.
    if (!startPlayer(a.pane)) {
        // A failed VOD_INIT undoes nothing of what it did; teardown releases it.
        a.plugin.call(VOD_TEARDOWN);
        DestroyWindow(window);
        a.plugin.unload();
        return fail("VOD_INIT failed (engine or video window could not be created)", 1);
    }
    ShowWindow(window, showCommand);
    UpdateWindow(window);
    hostLog("host: ready");
    PostMessageA(window, kStartMessage, 0, 0);

    const int exitCode = runMessageLoop(window); // WM_CLOSE has torn the player down
    a.plugin.unload();
    hostLog("host: closed");
    return exitCode;
}
