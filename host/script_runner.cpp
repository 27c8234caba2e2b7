#include "host/script_runner.h"

#include "host/about.h"
#include "host/host_app.h"
#include "host/log.h"
#include "host/player_ui.h"
#include "host/screen_capture.h"

#include <fstream>
#include <sstream>

namespace {

// Lets posted messages take effect before the next step.
constexpr UINT kStepGapMs = USER_TIMER_MINIMUM;

bool sameThread(HWND window) {
    return GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId();
}

// The plug-in's video window: a "VODWINDOW" child of the host window, or of the plug-in's
// full-screen popup ("TempWndProc") while in full screen.
HWND findVideoWindow() {
    HWND video = FindWindowExA(app().window, nullptr, "VODWINDOW", nullptr);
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
    case ScriptVerb::Dvd:
        return openDvd(step.text);
    case ScriptVerb::DvdMenu:
        return showDvdMenu(step.text == "root");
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
