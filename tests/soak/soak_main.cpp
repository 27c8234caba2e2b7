// The seeded soak: random commands, window messages and library behaviour against the real
// qarnvod.dll in a host window, with the recording doubles beside it; re-entrant actions from
// inside notifications, library calls and modal loops; the player's invariants after every
// action. Deterministic per seed in its top-level actions (what timers do inside them follows
// the clock).
//
//   soak.exe [--seed N] [--actions N] [--doubles cdecl|stdcall|msvc] [--hang-seconds N]
//
// Exit 0 when the run ended with every invariant held; 3 on a crash (a fault in the plug-in or
// the soak, or one that a guard of the plug-in caught and no library raised on purpose), 4 on a
// hang (a top-level action not finished after --hang-seconds, default 30), 5 on a broken
// invariant, each reported with the seed and the last actions; 2 when it could not start.
#include "soak_actions.h"
#include "soak_checks.h"
#include "soak_host.h"
#include "soak_report.h"
#include "soak_setup.h"
#include "soak_state.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

SoakState soak;

namespace {

struct Options {
    uint64_t seed = 1;
    uint64_t actions = 3000;
    const char* doubles = "cdecl";
    int hangSeconds = 30;
};

bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const char* name = argv[i];
        const char* value = argv[i + 1];
        if (strcmp(name, "--seed") == 0) {
            options.seed = strtoull(value, nullptr, 10);
        } else if (strcmp(name, "--actions") == 0) {
            options.actions = strtoull(value, nullptr, 10);
        } else if (strcmp(name, "--doubles") == 0) {
            options.doubles = value;
        } else if (strcmp(name, "--hang-seconds") == 0) {
            options.hangSeconds = atoi(value);
        } else {
            return false;
        }
    }
    return argc % 2 == 1;
}

void makeTempFolder() {
    char temp[MAX_PATH] = {};
    GetTempPathA(sizeof temp, temp);
    snprintf(soak.tempFolder, sizeof soak.tempFolder, "%sqarnvod-soak-%lu", temp,
             GetCurrentProcessId());
    CreateDirectoryA(soak.tempFolder, nullptr);
}

void removeTempFolder() {
    for (int i = 0; i < 4; ++i) {
        DeleteFileA(
            (std::string(soak.tempFolder) + "\\frame" + std::to_string(i) + ".bmp").c_str());
    }
    RemoveDirectoryA(soak.tempFolder);
}

// A started player with the gestures and the context menu allowed, as most hosts run it.
void startThePlayer() {
    noteAction("start: VOD_INIT, VOD_LOAD_MENU, gestures allowed");
    soak.vod(soak.host, VOD_INIT, 1, static_cast<int>(kSoakNotifyMessage));
    soak.vod(nullptr, VOD_LOAD_MENU, 0, 0);
    soak.vod(nullptr, VOD_SET_CONTEXT_MENU, 1, 0);
    soak.vod(nullptr, VOD_SET_CLICK_TOGGLE, 1, 0);
    soak.vod(nullptr, VOD_SET_DBLCLICK_FULLSCREEN, 1, 0);
}

// The unload of the plug-in, as the end of a host does it or a host that unloads it between
// sessions: after a teardown, or with whatever is open. Nothing of the plug-in's may be left.
void unloadThePlugin(bool tearDownFirst) {
    soak.control.hookOp = DOUBLE_OP_NONE;
    if (tearDownFirst) {
        soak.vod(nullptr, VOD_TEARDOWN, 0, 0);
    }
    pumpQueued(1000);
    FreeLibrary(soak.plugin);
    soak.vod = nullptr;
    const std::string broken = brokenAfterUnload();
    if (!broken.empty()) {
        failRun(5, ("BROKEN INVARIANT: " + broken).c_str());
    }
    forgetTheUnloadedPlugin();
    double_control_forget_objects(&soak.control); // what it held went with it
}

// Every start-up keeps the video windows of the earlier ones until the unload; a host that
// unloads and loads the plug-in now and then keeps their number, and the run's pace, bounded.
void reloadThePlugin(bool tearDownFirst) {
    noteAction(tearDownFirst ? "reload: VOD_TEARDOWN, unload, load, start"
                             : "reload: unload with nothing torn down, load, start");
    ++soak.counts.reloads;
    unloadThePlugin(tearDownFirst);
    if (!loadPlugin() || !compressThePluginsSleep()) {
        failRun(2, "the plug-in does not load again");
    }
    watchThePluginsGuards();
    soak.startUpRan = true;
    startThePlayer();
}

void checkInvariants() {
    checkScriptedFaultsCaught();
    const std::string broken = brokenInvariant();
    if (!broken.empty()) {
        failRun(5, ("BROKEN INVARIANT: " + broken).c_str());
    }
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        fprintf(stderr, "usage: soak.exe [--seed N] [--actions N] [--doubles cdecl|stdcall|msvc] "
                        "[--hang-seconds N]\n");
        return 2;
    }
    soak.seed = options.seed;
    soak.top = SoakRandom(options.seed);
    soak.nested = SoakRandom(options.seed ^ 0x5A5A5A5A5A5A5A5Aull);
    installCrashReporters();
    makeTempFolder();
    if (!loadPluginAndDoubles(options.doubles) || !compressThePluginsSleep()) {
        return 2;
    }
    watchThePluginsGuards();
    prepareScript();
    startWatchdog(options.hangSeconds);
    const DWORD started = GetTickCount();

    soak.startUpRan = true;
    startThePlayer();
    checkInvariants();
    noteProgress();
    while (soak.counts.actions < options.actions) {
        ++soak.counts.actions;
        soak.nestedBudget = kSoakNestedPerAction;
        soak.startUpRan = false;
        const DWORD actionStarted = GetTickCount();
        runAction(soak.top, false);
        checkInvariants();
        if (soak.top.below(kSoakActionsPerReload) == 0) {
            reloadThePlugin(soak.top.chance(75));
            checkInvariants();
        }
        const DWORD took = GetTickCount() - actionStarted;
        if (took > soak.counts.longestActionMs) {
            soak.counts.longestActionMs = took;
        }
        noteProgress();
    }

    // The end of a host: teardown, and an unload that leaves nothing of the plug-in's behind.
    noteAction("end: VOD_TEARDOWN, unload");
    unloadThePlugin(true);
    removeTempFolder();

    const double seconds = (GetTickCount() - started) / 1000.0;
    const SoakCounts& c = soak.counts;
    printf("soak: seed %llu: %llu actions (%llu nested; %llu commands, %llu window messages, "
           "%llu script changes, %llu faults armed, %llu caught by the guards, %llu "
           "notifications, %llu error boxes, %llu menus, %llu reloads) in %.1f s, the longest "
           "action %lu ms: no crash, no hang, invariants held\n",
           static_cast<unsigned long long>(soak.seed), static_cast<unsigned long long>(c.actions),
           static_cast<unsigned long long>(c.nested), static_cast<unsigned long long>(c.commands),
           static_cast<unsigned long long>(c.messages),
           static_cast<unsigned long long>(c.scriptChanges),
           static_cast<unsigned long long>(c.faultsArmed),
           static_cast<unsigned long long>(c.faultsCaught),
           static_cast<unsigned long long>(c.notifications),
           static_cast<unsigned long long>(c.errorBoxes), static_cast<unsigned long long>(c.menus),
           static_cast<unsigned long long>(c.reloads), seconds,
           static_cast<unsigned long>(c.longestActionMs));
    fflush(stdout);
    TerminateProcess(GetCurrentProcess(),
                     0); // the doubles and the prefix's services need no goodbye
    return 0;
}
