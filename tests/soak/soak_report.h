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

// A fault that a guard of the plug-in caught and swallowed, as it must in a host's process: a
// crash the plug-in hid, unless the doubles' script raised it on purpose right then
// (plugin/guard_watch.h, the test seam). Set after every load of the plug-in.
void watchThePluginsGuards();

// A scripted fault that no guard of the plug-in caught (something else swallowed it, the
// system's dispatch of a timer or a window message): a crash as well. Checked after each action.
void checkScriptedFaultsCaught();

// A hang: a top-level action, with everything that ran inside it (modal loops included), that
// has not finished after `seconds`.
void startWatchdog(int seconds);

// A top-level action has finished: the watchdog starts counting again.
void noteProgress();
