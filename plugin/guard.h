// The guard around calls into the closed libraries.
//
// The libraries are built with Microsoft's compiler: their C++ throw reaches us as an OS-level
// structured exception (code 0xE06D7363), and a library may also fault outright. A C++
// catch (...) sees neither, so the guard catches structured exceptions as well as C++ exceptions
// of the plug-in's own code. Structured exception handling is compiler-specific; it lives behind
// runGuardedCall (guard_seh.cpp).
//
// The guard is for the libraries' code only. Where a guarded operation lets the host's own code
// run (a sent notification, a modal loop that dispatches the host's messages, the host's paint
// messages), a fault raised there is the host's: it passes every guard entered before by, to
// the host's own handlers, as it would without the plug-in in between.
//
// What a guard catches it swallows. The test rig may watch it (guard_watch.h): a test seam that
// changes nothing while no watcher is set.
#pragma once

#include <type_traits>

// Runs body(context). True when it returned normally, false when an exception stopped it; the
// host's process goes on in both cases.
bool runGuardedCall(void (*body)(void*), void* context);

template <class Body> bool runGuarded(Body&& body) {
    using Stored = std::remove_reference_t<Body>;
    return runGuardedCall([](void* context) { (*static_cast<Stored*>(context))(); }, &body);
}

// Marks, for as long as it lives, a stretch in which the host's code runs.
class HostCodeRuns {
  public:
    HostCodeRuns();
    ~HostCodeRuns();
    HostCodeRuns(const HostCodeRuns&) = delete;
    HostCodeRuns& operator=(const HostCodeRuns&) = delete;
};
