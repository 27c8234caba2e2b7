#include "soak_checks.h"

#include "soak_state.h"

#include <stdio.h>
#include <string.h>

#include <set>

namespace {

int vod(int command, int param = 0) {
    return soak.vod(nullptr, command, param, 0);
}

struct WindowCount {
    const char* className;
    int found;
};

BOOL CALLBACK countOne(HWND window, LPARAM lParam) {
    auto* count = reinterpret_cast<WindowCount*>(lParam);
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    count->found += strcmp(name, count->className) == 0;
    return TRUE;
}

BOOL CALLBACK countUnder(HWND topLevel, LPARAM lParam) {
    countOne(topLevel, lParam);
    EnumChildWindows(topLevel, countOne, lParam);
    return TRUE;
}

// Windows of the class among this thread's windows and their children.
int windowsOf(const char* className) {
    WindowCount count = {className, 0};
    EnumThreadWindows(GetCurrentThreadId(), countUnder, reinterpret_cast<LPARAM>(&count));
    return count.found;
}

// The doubles' log read from where the last check left off. The doubles mark a call asked of an
// engine, mixer or navigator that is not alive, a second release of one included.
std::set<const void*> navigatorsHeld;
// A stop whose engine close raised leaves the file marked open as it was, and a stop made in the
// middle of an open leaves it so before the subclass was installed: open without a subclass is
// then the documented state, until nothing is open again.
bool closeRaised = false;
bool openedWithoutHost = false; // a file or disc opened while the plug-in had no host window
int videoWindowsSeen = 0;

std::string readLog() {
    DoubleControl& c = soak.control;
    std::string broken;
    for (int i = 0; i < c.logCount; ++i) {
        const DoubleCall& call = c.log[i];
        if (call.notAlive && broken.empty()) {
            char what[160];
            snprintf(what, sizeof what,
                     "%s asked of %p, which is not alive: released before, or never made "
                     "(library call %d)",
                     double_op_name(call.op),
                     call.self != nullptr ? call.self : reinterpret_cast<void*>(call.args[0]), i);
            broken = what;
        }
        switch (call.op) {
        case DOUBLE_CREATE_DVD:
            if (call.made != nullptr) {
                navigatorsHeld.insert(call.made);
            }
            break;
        case DOUBLE_ENGINE_CLOSE:
            closeRaised = closeRaised || call.raised;
            break;
        case DOUBLE_DESTROY_ENGINE:
        case DOUBLE_DESTROY_MIXER:
        case DOUBLE_DESTROY_DVD:
            if (call.raised) {
                break; // a release that raised leaves the object the player's
            }
            navigatorsHeld.erase(reinterpret_cast<const void*>(call.args[0]));
            break;
        }
    }
    if (broken.empty() && c.notAliveCalls > 0) {
        broken = std::to_string(c.notAliveCalls) +
                 " library calls asked of objects not alive, beyond the log's end";
    }
    return broken;
}

} // namespace

std::string brokenInvariantSeen();

// The log is read once: the next check starts from an empty one. A broken check leaves it for
// the report.
std::string brokenInvariant() {
    const std::string broken = brokenInvariantSeen();
    if (broken.empty()) {
        double_control_clear_log(&soak.control);
    }
    return broken;
}

std::string brokenInvariantSeen() {
    std::string broken = readLog();
    if (!broken.empty()) {
        return broken;
    }
    if (!IsWindow(soak.host)) {
        return "the host window is gone";
    }
    const bool open = vod(VOD_IS_OPEN) != 0;
    const bool dvdEntered = !open && vod(VOD_HAS_VIDEO) != 0; // a picture without a file
    if (vod(VOD_IS_PLAYING) != 0 && !open && navigatorsHeld.empty()) {
        return "playing with nothing open";
    }
    const bool subclassed =
        reinterpret_cast<const void*>(GetWindowLongPtrA(soak.host, GWLP_WNDPROC)) !=
        reinterpret_cast<const void*>(GetClassLongPtrA(soak.host, GCLP_WNDPROC));
    if (!open) {
        closeRaised = false;
    }
    // A plug-in whose start-ups made no video window (a fresh load whose VOD_INIT failed) has no
    // host window to subclass: what it opens then stays unsubclassed, also once a later
    // start-up gives it a host, until nothing is open again.
    const bool inUse = open || dvdEntered;
    if (!inUse) {
        openedWithoutHost = false;
    } else if (windowsOf("VODWINDOW") == 0) {
        openedWithoutHost = true;
    }
    if (!openedWithoutHost && subclassed != inUse && !(open && !subclassed && closeRaised)) {
        return std::string(subclassed ? "the host stays subclassed with nothing open"
                                      : "something is open but the host is not subclassed") +
               " (VOD_IS_OPEN " + std::to_string(open) + ", VOD_HAS_VIDEO " +
               std::to_string(vod(VOD_HAS_VIDEO)) + ", navigators held " +
               std::to_string(navigatorsHeld.size()) + ")";
    }
    if (windowsOf("TempWndProc") > 1) {
        return "more than one full-screen popup";
    }
    const int videoWindows = windowsOf("VODWINDOW");
    if (videoWindows < videoWindowsSeen || (videoWindows != videoWindowsSeen && !soak.startUpRan)) {
        return "the plug-in's video windows went from " + std::to_string(videoWindowsSeen) +
               " to " + std::to_string(videoWindows) +
               (soak.startUpRan ? "" : " without a start-up");
    }
    videoWindowsSeen = videoWindows;
    return std::string();
}

std::string brokenAfterUnload() {
    if (windowsOf("VODWINDOW") != 0 || windowsOf("TempWndProc") != 0) {
        return "windows of the plug-in's are left after the unload";
    }
    return std::string();
}

void forgetTheUnloadedPlugin() {
    navigatorsHeld.clear();
    closeRaised = false;
    openedWithoutHost = false;
    videoWindowsSeen = 0;
}
