/*
 * guard_watch.h - the test rig's watch on the plug-in's guards (a test seam, not for hosts).
 *
 * The guards around the calls into the closed libraries swallow what they catch: a host's
 * process must go on. A test must not, or a fault that nobody raised on purpose passes as fine.
 * So qarnvod.dll exports, by ordinal only (no name; qarnvod.def), one more function:
 *
 *   void __cdecl watchGuards(QarnvodGuardWatcher watcher, void* context);
 *
 * Once a watcher is set (null removes it), every guard tells it what it caught, right before it
 * turns the fault into its documented result. No host needs it; with no watcher set, as in every
 * host, the guards behave exactly as without it. The soak (tests/soak) and the Wine tests'
 * fixture (tests/wine/host_fixture.cpp) set one and fail on anything the doubles' script did not
 * raise.
 *
 * Plain C: the rig's programs include it as they are.
 */
#ifndef QARNVOD_GUARD_WATCH_H
#define QARNVOD_GUARD_WATCH_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QARNVOD_ORDINAL_WATCH_GUARDS 2

/* The code of a C++ exception of the plug-in's own code (the OS codes are never 0). */
#define QARNVOD_GUARDED_CPP_EXCEPTION 0u

typedef struct QarnvodGuardedFault {
    uint32_t code;       /* the OS exception code, or QARNVOD_GUARDED_CPP_EXCEPTION */
    const void* address; /* where the OS saw it raised; null for a C++ exception */
    uintptr_t data;      /* its second parameter: the address an access violation touched, the
                            object an MSVC-style throw threw; 0 when it has none */
    const void* guard;   /* the return address of the guard's call: the guarded call that caught
                            it (a module offset that addr2line names) */
    const char* cppType; /* a C++ exception's type as the compiler names it, where known */
} QarnvodGuardedFault;

typedef void(__cdecl* QarnvodGuardWatcher)(void* context, const QarnvodGuardedFault* fault);
typedef void(__cdecl* QarnvodWatchGuardsFn)(QarnvodGuardWatcher watcher, void* context);

#ifdef __cplusplus
}
#endif

#endif
