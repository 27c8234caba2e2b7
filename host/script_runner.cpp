#include "host/script_runner.h"

#include "host/about.h"
#include "host/host_app.h"
#include "host/log.h"
#include "host/player_ui.h"
#include "host/screen_capture.h"

#include <shellapi.h>
#include <shlobj.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// Lets posted messages take effect before the next step.
constexpr UINT kStepGapMs = USER_TIMER_MINIMUM;

bool sameThread(HWND window) {
    return GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId();
}

// The plug-in's video window: a "VODWINDOW" child of the pane, or of the plug-in's
// full-screen popup ("TempWndProc") while in full screen.
HWND findVideoWindow() {
    HWND video = FindWindowExA(app().pane, nullptr, "VODWINDOW", nullptr);
    HWND popup = nullptr;
    while (video == nullptr &&
           (popup = FindWindowExA(nullptr, popup, "TempWndProc", nullptr)) != nullptr) {
        if (sameThread(popup)) {
            video = FindWindowExA(popup, nullptr, "VODWINDOW", nullptr);
        }
    }
    return video;
}

LPARAM videoCentre(HWND video) {
    RECT client;
    GetClientRect(video, &client);
    return MAKELPARAM(client.right / 2, client.bottom / 2);
}

int postToVideo(UINT message, WPARAM wParam, bool atCentre) {
    HWND video = findVideoWindow();
    if (video == nullptr) {
        return 0;
    }
    return PostMessageA(video, message, wParam, atCentre ? videoCentre(video) : 1) ? 1 : 0;
}

UINT virtualKeyOf(const std::string& name) {
    if (name == "escape") {
        return VK_ESCAPE;
    }
    return name == "space" ? VK_SPACE : VK_INSERT;
}

// "a|b|c" as its parts.
std::vector<std::string> fileList(const std::string& text) {
    std::vector<std::string> files;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = text.find('|', start);
        const std::string file =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!file.empty()) {
            files.push_back(file);
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return files;
}

// The files as Explorer drops them: a DROPFILES block posted to the main window, which takes
// them as it takes a user's drop.
int dropFiles(const std::vector<std::string>& files) {
    std::string names;
    for (const std::string& file : files) {
        names += file;
        names += '\0';
    }
    names += '\0';
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + names.size());
    auto* drop = memory != nullptr ? static_cast<DROPFILES*>(GlobalLock(memory)) : nullptr;
    if (drop == nullptr) {
        return 0;
    }
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = FALSE;
    std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), names.data(), names.size());
    GlobalUnlock(memory);
    if (!PostMessageA(app().window, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0)) {
        GlobalFree(memory);
        return 0;
    }
    return 1;
}

// A key press through the system's input, as the user makes it: the message loop's shortcuts
// see it wherever the focus is.
int pressKey(const std::string& name) {
    const bool control = name == "ctrl+o";
    const struct {
        const char* name;
        WORD key;
    } keys[] = {{"space", VK_SPACE}, {"left", VK_LEFT}, {"right", VK_RIGHT}, {"f", 'F'},
                {"m", 'M'},          {"n", 'N'},        {"p", 'P'},          {"ctrl+o", 'O'}};
    WORD key = 0;
    for (const auto& k : keys) {
        key = name == k.name ? k.key : key;
    }
    SetForegroundWindow(app().window);
    std::vector<INPUT> inputs;
    auto add = [&](WORD virtualKey, bool up) {
        INPUT input = {};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = virtualKey;
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        inputs.push_back(input);
    };
    if (control) {
        add(VK_CONTROL, false);
    }
    add(key, false);
    add(key, true);
    if (control) {
        add(VK_CONTROL, true);
    }
    return SendInput(UINT(inputs.size()), inputs.data(), sizeof(INPUT)) == inputs.size() ? 1 : 0;
}

// Closes the dialog boxes of this thread (the Open dialog) as their Cancel button does.
int cancelDialogs() {
    int closed = 0;
    HWND box = nullptr;
    while ((box = FindWindowExA(nullptr, box, "#32770", nullptr)) != nullptr) {
        if (sameThread(box) && IsWindowVisible(box)) {
            PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
            ++closed;
        }
    }
    return closed;
}

// The host window as the screen shows it, or the whole screen in full screen.
int screenshot(const std::string& path) {
    RECT area;
    if (app().plugin.call(VOD_IS_FULLSCREEN)) {
        SetRect(&area, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    } else {
        GetWindowRect(app().window, &area);
    }
    return saveScreenArea(area, path.c_str()) ? 1 : 0;
}

// Runs one step; returns its result for the log.
int runStep(const ScriptStep& step) {
    const int number = static_cast<int>(step.number);
    switch (step.verb) {
    case ScriptVerb::Play:
        return play();
    case ScriptVerb::Pause:
        return pause();
    case ScriptVerb::Stop:
        return stop();
    case ScriptVerb::Next:
        return next();
    case ScriptVerb::Previous:
        return previous();
    case ScriptVerb::Select:
        return selectEntry(number);
    case ScriptVerb::Seek:
        return seekTo(static_cast<unsigned>(step.number));
    case ScriptVerb::FullScreen:
        return setFullScreen(number != 0);
    case ScriptVerb::Volume:
        return setVolume(number);
    case ScriptVerb::Mute:
        return setMute(number != 0);
    case ScriptVerb::Snapshot:
        return takeSnapshot(step.text);
    case ScriptVerb::Screenshot:
        return screenshot(step.text);
    case ScriptVerb::Menu:
        // The menu's modal loop runs inside the dispatch of this message; the script's timer
        // keeps firing there, so a later step can take a screenshot and dismiss it.
        return postToVideo(WM_RBUTTONDOWN, MK_RBUTTON, true);
    case ScriptVerb::Dismiss:
        return EndMenu() ? 1 : 0;
    case ScriptVerb::Key:
        return postToVideo(WM_KEYDOWN, virtualKeyOf(step.text), false);
    case ScriptVerb::Click:
        return postToVideo(WM_LBUTTONDOWN, MK_LBUTTON, true) && postToVideo(WM_LBUTTONUP, 0, true);
    case ScriptVerb::DoubleClick:
        return postToVideo(WM_LBUTTONDBLCLK, MK_LBUTTON, true);
    case ScriptVerb::Open:
        return openFiles(fileList(step.text), "opened");
    case ScriptVerb::Drop:
        return dropFiles(fileList(step.text));
    case ScriptVerb::Press:
        return pressKey(step.text);
    case ScriptVerb::Cancel:
        return cancelDialogs();
    case ScriptVerb::Dvd:
        return openDvd(step.text);
    case ScriptVerb::DvdMenu:
        return showDvdMenu(step.text == "root");
    case ScriptVerb::DvdSubtitle:
        return chooseDvdSubtitle(int(step.number));
    case ScriptVerb::About: {
        // A script has nobody to close the box: it prints what the box would say.
        std::string text = aboutText();
        for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at)) {
            text.replace(at, 1, "; ");
        }
        hostLog("about: " + text);
        return 1;
    }
    case ScriptVerb::Quit:
        return PostMessageA(app().window, WM_CLOSE, 0, 0) ? 1 : 0;
    case ScriptVerb::Wait:
        break;
    }
    return 0;
}

} // namespace

bool loadScript(const std::string& path, std::string* error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        *error = "cannot read the script " + path;
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    app().script = parseScript(text.str());
    if (!app().script.errors.empty()) {
        *error = path + ":";
        for (const std::string& problem : app().script.errors) {
            *error += "\n  " + problem;
        }
        return false;
    }
    app().nextStep = 0;
    return true;
}

void startScript() {
    if (!app().script.steps.empty()) {
        SetTimer(app().window, kScriptTimer, kStepGapMs, nullptr);
    }
}

void onScriptTimer() {
    HostApp& a = app();
    // One step per tick (or one wait): a step may run a modal loop of its own, inside which
    // this timer must not start the next step.
    KillTimer(a.window, kScriptTimer);
    if (a.nextStep >= a.script.steps.size()) {
        hostLog("script: end");
        return;
    }
    const ScriptStep step = a.script.steps[a.nextStep++];
    if (step.verb == ScriptVerb::Wait) {
        hostLog("script: " + step.line);
        const UINT ms = static_cast<UINT>(step.number);
        SetTimer(a.window, kScriptTimer, ms < kStepGapMs ? kStepGapMs : ms, nullptr);
        return;
    }
    const int result = runStep(step);
    hostLog("script: " + step.line + " -> " + std::to_string(result));
    if (step.verb != ScriptVerb::Quit) {
        SetTimer(a.window, kScriptTimer, kStepGapMs, nullptr);
    }
}
