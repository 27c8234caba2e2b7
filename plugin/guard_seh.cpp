#include "plugin/guard.h"

#include "plugin/guard_watch.h"

#include <windows.h>

#if defined(__GNUC__)
#include <cxxabi.h>
#endif

namespace {

// The test rig's watcher (guard_watch.h); null in every host.
QarnvodGuardWatcher guardWatcher = nullptr;
void* guardWatcherContext = nullptr;

void tellWatcher(uint32_t code, const void* address, uintptr_t data, const void* guard,
                 const char* cppType) {
    if (guardWatcher) {
        const QarnvodGuardedFault fault = {code, address, data, guard, cppType};
        guardWatcher(guardWatcherContext, &fault);
    }
}

void tellWatcher(const EXCEPTION_RECORD* record, const void* guard) {
    tellWatcher(record->ExceptionCode, record->ExceptionAddress,
                record->NumberParameters >= 2 ? record->ExceptionInformation[1] : 0, guard,
                nullptr);
}

const char* currentCppExceptionType() {
#if defined(__GNUC__)
    const std::type_info* type = abi::__cxa_current_exception_type();
    return type ? type->name() : nullptr;
#else
    return nullptr;
#endif
}

// How many stretches of the host's code are running. Each guard notes the count it started
// with: a fault raised while the count is higher comes from host code that runs inside the
// guarded call. A host that jumps out of such a stretch (its own handler catching its fault)
// leaves the count one higher for good; guards entered later note that higher count, so the
// comparison stays right.
unsigned hostCodeDepth = 0;

bool raisedInHostCode(unsigned depthAtEntry) {
    return hostCodeDepth > depthAtEntry;
}

bool runCatchingCpp(void (*body)(void*), void* context, unsigned depthAtEntry, const void* guard) {
    try {
        body(context);
        return true;
    } catch (...) {
        if (raisedInHostCode(depthAtEntry)) {
            throw;
        }
        tellWatcher(QARNVOD_GUARDED_CPP_EXCEPTION, nullptr, 0, guard, currentCppExceptionType());
        return false;
    }
}

} // namespace

extern "C" void __cdecl watchGuards(QarnvodGuardWatcher watcher, void* context) {
    guardWatcher = watcher;
    guardWatcherContext = context;
}

HostCodeRuns::HostCodeRuns() {
    ++hostCodeDepth;
}

HostCodeRuns::~HostCodeRuns() {
    --hostCodeDepth;
}

#if defined(_MSC_VER)

#include <intrin.h>

namespace {

int guardFilter(const EXCEPTION_POINTERS* exception, unsigned depthAtEntry, const void* guard) {
    if (raisedInHostCode(depthAtEntry)) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    tellWatcher(exception->ExceptionRecord, guard);
    return EXCEPTION_EXECUTE_HANDLER;
}

} // namespace

bool runGuardedCall(void (*body)(void*), void* context) {
    const unsigned depthAtEntry = hostCodeDepth;
    const void* guard = _ReturnAddress();
    __try {
        return runCatchingCpp(body, context, depthAtEntry, guard);
    } __except (guardFilter(GetExceptionInformation(), depthAtEntry, guard)) {
        return false;
    }
}

#elif defined(__GNUC__) && defined(__i386__)

#include <intrin.h>

// A frame-based handler on the thread's FS:[0] chain. When an exception of the libraries reaches
// it, the frames above the guard are abandoned: the handler unlinks every registration above its
// own and jumps back into runGuardedCall. One raised in the host's code searches on.
namespace {

struct GuardFrame {
    EXCEPTION_REGISTRATION_RECORD record; // must come first: the OS passes its address
    void* jumpBuffer[5];                  // __builtin_setjmp's buffer
    unsigned hostCodeDepthAtEntry;
    const void* guard; // where the guard was called from, for the test rig's watcher
};

EXCEPTION_DISPOSITION __cdecl guardHandler(EXCEPTION_RECORD* exception, void* establisher, CONTEXT*,
                                           void*) {
    if (exception->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) {
        return ExceptionContinueSearch;
    }
    GuardFrame* frame = static_cast<GuardFrame*>(establisher);
    if (raisedInHostCode(frame->hostCodeDepthAtEntry)) {
        return ExceptionContinueSearch;
    }
    tellWatcher(exception, frame->guard);
    __writefsdword(0, reinterpret_cast<DWORD>(frame->record.Next));
    __builtin_longjmp(frame->jumpBuffer, 1);
}

} // namespace

bool runGuardedCall(void (*body)(void*), void* context) {
    GuardFrame frame;
    frame.hostCodeDepthAtEntry = hostCodeDepth;
    frame.guard = __builtin_return_address(0);
    frame.record.Next = reinterpret_cast<EXCEPTION_REGISTRATION_RECORD*>(__readfsdword(0));
    frame.record.Handler = reinterpret_cast<PEXCEPTION_ROUTINE>(guardHandler);
    if (__builtin_setjmp(frame.jumpBuffer)) {
        return false; // the handler has already unlinked the frame
    }
    __writefsdword(0, reinterpret_cast<DWORD>(&frame.record));
    bool finished = runCatchingCpp(body, context, frame.hostCodeDepthAtEntry, frame.guard);
    __writefsdword(0, reinterpret_cast<DWORD>(frame.record.Next));
    return finished;
}

#else
#error "runGuardedCall needs structured exception handling for this compiler"
#endif
