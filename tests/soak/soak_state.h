// The soak's one record: the plug-in and the doubles it drives, its host window, its random
// streams and what it has counted.
#pragma once

#include "double_control.h"
#include "qarnvod.h"
#include "soak_random.h"

#include <windows.h>

#include <stdint.h>

constexpr UINT kSoakNotifyMessage = WM_APP + 7;
constexpr int kSoakMaxDepth = 4;                 // actions run inside actions, at most this deep
constexpr int kSoakNestedPerAction = 12;         // nested actions one top-level action may cause
constexpr uint32_t kSoakActionsPerReload = 1000; // on average: the host unloads and loads again

struct SoakCounts {
    uint64_t actions = 0; // top-level
    uint64_t nested = 0;  // run from inside a notification, a library call or a modal loop
    uint64_t commands = 0;
    uint64_t messages = 0;
    uint64_t scriptChanges = 0;
    uint64_t faultsArmed = 0;
    uint64_t faultsCaught = 0; // scripted faults a guard of the plug-in caught
    uint64_t notifications = 0;
    uint64_t errorBoxes = 0;
    uint64_t menus = 0;
    uint64_t reloads = 0;      // unloads and loads of the plug-in between actions
    DWORD longestActionMs = 0; // of a top-level action, everything nested in it included
};

struct SoakState {
    uint64_t seed = 1;
    SoakRandom top;    // the top-level actions: the same sequence for a seed, whatever happens
    SoakRandom nested; // what runs inside notifications, library calls and modal loops

    HMODULE plugin = nullptr;
    VodHandleCommandFn vod = nullptr;
    HMODULE doubles[DOUBLE_LIBRARY_COUNT] = {};
    DoubleControl control;
    HWND host = nullptr;
    char tempFolder[MAX_PATH] = {};

    int depth = 0;              // actions running inside other actions
    int nestedBudget = 0;       // nested actions the current top-level action may still cause
    bool startUpRan = false;    // a VOD_INIT ran during the current top-level action
    volatile LONG progress = 0; // moves when a top-level action has finished (the watchdog)
    SoakCounts counts;
};

extern SoakState soak;
