// What the soak tells when it stops: the last actions, and the report of a crash, a hang or a
// broken invariant, each with the seed that reproduces it.
#pragma once

#include <stdint.h>

// Notes an action before it runs (printf-style), indented by its depth. The last
// kSoakRememberedActions are kept.
void noteAction(const char* format, ...);
constexpr int kSoakRememberedActions = 50;

// Prints the seed, what went wrong and the last actions, then ends the process with exitCode.
[[noreturn]] void failRun(int exitCode, const char* what);

// A crash: a fault in the plug-in's code or the soak's own, seen by a vectored handler before
// anything may swallow it (the system's timer dispatch does), or an exception nothing handled.
void installCrashReporters();

// A hang: no action and no modal-loop visit for `seconds`.
void startWatchdog(int seconds);
