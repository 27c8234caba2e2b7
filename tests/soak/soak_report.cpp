#include "soak_report.h"

#include "plugin/guard_watch.h"
#include "soak_state.h"

#include <cxxabi.h>
#include <exception>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

// Fixed slots, written with snprintf: a report printed from a handler allocates nothing.
char remembered[kSoakRememberedActions][160];
uint64_t noted = 0;

HMODULE moduleOf(const void* address) {
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       static_cast<const char*>(address), &module);
    return module;
}

bool isFault(DWORD code) {
    switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION:
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_STACK_OVERFLOW:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
    case EXCEPTION_DATATYPE_MISALIGNMENT:
        return true;
    }
    return false;
}

// "Brastel.dll+0x1a2b" for an address in a module, else the address.
void placeOf(const void* address, char* out, size_t size) {
    char path[MAX_PATH] = {};
    HMODULE module = moduleOf(address);
    if (module == nullptr || GetModuleFileNameA(module, path, sizeof path) == 0) {
        snprintf(out, size, "%p", address);
        return;
    }
    const char* name = strrchr(path, '\\');
    snprintf(out, size, "%s+0x%lx", name != nullptr ? name + 1 : path,
             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(address) -
                                        reinterpret_cast<uintptr_t>(module)));
}

void __cdecl onGuardCaught(void*, const QarnvodGuardedFault* fault) {
    DoubleControl& c = soak.control;
    if (c.raising && fault->code == c.raisingCode && fault->data == c.raisingData) {
        c.raising = 0;
        ++soak.counts.faultsCaught;
        return;
    }
    char guard[MAX_PATH + 20];
    placeOf(fault->guard, guard, sizeof guard);
    char what[2 * MAX_PATH + 200];
    if (fault->code == QARNVOD_GUARDED_CPP_EXCEPTION) {
        int status = -1;
        char* type = fault->cppType != nullptr
                         ? abi::__cxa_demangle(fault->cppType, nullptr, nullptr, &status)
                         : nullptr;
        snprintf(what, sizeof what,
                 "CRASH: a C++ exception (type %s) of the plug-in's own code, swallowed by the "
                 "guard called at %s",
                 status == 0                 ? type
                 : fault->cppType != nullptr ? fault->cppType
                                             : "?",
                 guard);
    } else {
        char raised[MAX_PATH + 20];
        placeOf(fault->address, raised, sizeof raised);
        snprintf(what, sizeof what,
                 "CRASH: exception 0x%08X raised at %s (data 0x%lx), no library's on purpose, "
                 "swallowed by the plug-in's guard called at %s",
                 static_cast<unsigned>(fault->code), raised,
                 static_cast<unsigned long>(fault->data), guard);
    }
    failRun(3, what);
}

void reportException(const char* how, const EXCEPTION_RECORD* record) {
    char what[200];
    char module[MAX_PATH] = "?";
    HMODULE where = moduleOf(record->ExceptionAddress);
    if (where != nullptr) {
        GetModuleFileNameA(where, module, sizeof module);
    }
    snprintf(what, sizeof what, "CRASH: %s 0x%08lX at %p in %s", how, record->ExceptionCode,
             record->ExceptionAddress, module);
    failRun(3, what);
}

// The doubles raise their scripted faults on purpose, and the plug-in's guards catch them; a
// fault in the plug-in's own code, or in the soak's, is a crash wherever it would be caught.
LONG CALLBACK seeFaultFirst(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD* record = info->ExceptionRecord;
    HMODULE where = moduleOf(record->ExceptionAddress);
    if (isFault(record->ExceptionCode) &&
        (where == soak.plugin || where == GetModuleHandleA(nullptr))) {
        reportException("fault", record);
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

LONG WINAPI seeUnhandled(EXCEPTION_POINTERS* info) {
    reportException("unhandled exception", info->ExceptionRecord);
    return EXCEPTION_EXECUTE_HANDLER;
}

DWORD WINAPI watch(void* parameter) {
    const int seconds = static_cast<int>(reinterpret_cast<intptr_t>(parameter));
    LONG seen = soak.progress;
    int still = 0;
    for (;;) {
        Sleep(250);
        if (soak.progress != seen) {
            seen = soak.progress;
            still = 0;
        } else if (++still * 250 >= seconds * 1000) {
            char what[120];
            snprintf(what, sizeof what,
                     "HANG: top-level action %llu has not finished after %d s (the last noted "
                     "below runs now)",
                     static_cast<unsigned long long>(soak.counts.actions), seconds);
            failRun(4, what);
        }
    }
}

} // namespace

void noteAction(const char* format, ...) {
    char* slot = remembered[noted % kSoakRememberedActions];
    int indent = soak.depth * 2;
    if (indent > 16) {
        indent = 16;
    }
    memset(slot, ' ', static_cast<size_t>(indent));
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(slot + indent, sizeof remembered[0] - static_cast<size_t>(indent), format, arguments);
    va_end(arguments);
    ++noted;
    // SOAK_TRACE set: every action on stderr as it starts, to read beside a Wine trace.
    static const bool trace = getenv("SOAK_TRACE") != nullptr;
    if (trace) {
        fprintf(stderr, "soak: %s\n", slot);
    }
}

void failRun(int exitCode, const char* what) {
    fprintf(stderr, "\nsoak: seed %llu: %s after %llu actions (%llu nested)\n",
            static_cast<unsigned long long>(soak.seed), what,
            static_cast<unsigned long long>(soak.counts.actions),
            static_cast<unsigned long long>(soak.counts.nested));
    fprintf(stderr, "soak: the last %d actions, oldest first:\n", kSoakRememberedActions);
    const uint64_t first = noted > kSoakRememberedActions ? noted - kSoakRememberedActions : 0;
    for (uint64_t i = first; i < noted; ++i) {
        fprintf(stderr, "  %s\n", remembered[i % kSoakRememberedActions]);
    }
    const DoubleControl& c = soak.control;
    const int firstCall = c.logCount > 30 ? c.logCount - 30 : 0;
    if (c.logCount > 0) {
        fprintf(stderr, "soak: the last library calls since the last check:\n");
    }
    for (int i = firstCall; i < c.logCount; ++i) {
        const DoubleCall& call = c.log[i];
        fprintf(stderr, "  %d %s self %p arg %p%s%s%s\n", i, double_op_name(call.op), call.self,
                reinterpret_cast<void*>(call.args[0]), call.made != nullptr ? " made" : "",
                call.raised ? " raised" : "", call.notAlive ? " NOT ALIVE" : "");
    }
    fprintf(stderr, "soak: run again with --seed %llu\n",
            static_cast<unsigned long long>(soak.seed));
    fflush(stderr);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(exitCode));
    ExitProcess(static_cast<UINT>(exitCode));
}

void installCrashReporters() {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    AddVectoredExceptionHandler(1, seeFaultFirst);
    SetUnhandledExceptionFilter(seeUnhandled);
    std::set_terminate([] { failRun(3, "CRASH: std::terminate"); });
}

void watchThePluginsGuards() {
    auto watch = reinterpret_cast<QarnvodWatchGuardsFn>(reinterpret_cast<void*>(
        GetProcAddress(soak.plugin, MAKEINTRESOURCEA(QARNVOD_ORDINAL_WATCH_GUARDS))));
    if (watch == nullptr) {
        failRun(2, "qarnvod.dll has no guard watch (ordinal 2)");
    }
    watch(onGuardCaught, nullptr);
}

void checkScriptedFaultsCaught() {
    DoubleControl& c = soak.control;
    if (!c.raising) {
        return;
    }
    c.raising = 0;
    char what[160];
    snprintf(what, sizeof what,
             "CRASH: the fault the script raised in %s reached no guard of the plug-in "
             "(something else swallowed it)",
             double_op_name(c.raisingOp));
    failRun(3, what);
}

void noteProgress() {
    InterlockedIncrement(&soak.progress);
}

void startWatchdog(int seconds) {
    CloseHandle(
        CreateThread(nullptr, 0, watch, reinterpret_cast<void*>(intptr_t{seconds}), 0, nullptr));
}
