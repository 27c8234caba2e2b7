#include "plugin/guard.h"

#include <windows.h>

namespace {

// How many stretches of the host's code are running. Each guard notes the count it started
// with: a fault raised while the count is higher comes from host code that runs inside the
// guarded call. A host that jumps out of such a stretch (its own handler catching its fault)
// leaves the count one higher for good; guards entered later note that higher count, so the
// comparison stays right.
unsigned hostCodeDepth = 0;

bool raisedInHostCode(unsigned depthAtEntry) {
    return hostCodeDepth > depthAtEntry;
}

bool runCatchingCpp(void (*body)(void*), void* context, unsigned depthAtEntry) {
    try {
        body(context);
        return true;
    } catch (...) {
        if (raisedInHostCode(depthAtEntry)) {
            throw;
        }
        return false;
    }
}

} // namespace

HostCodeRuns::HostCodeRuns() {
    ++hostCodeDepth;
}

HostCodeRuns::~HostCodeRuns() {
    --hostCodeDepth;
}

#if defined(_MSC_VER)

bool runGuardedCall(void (*body)(void*), void* context) {
    const unsigned depthAtEntry = hostCodeDepth;
    __try {
        return runCatchingCpp(body, context, depthAtEntry);
    } __except (raisedInHostCode(depthAtEntry) ? EXCEPTION_CONTINUE_SEARCH
                                               : EXCEPTION_EXECUTE_HANDLER) {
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
    __writefsdword(0, reinterpret_cast<DWORD>(frame->record.Next));
    __builtin_longjmp(frame->jumpBuffer, 1);
}

} // namespace

bool runGuardedCall(void (*body)(void*), void* context) {
    GuardFrame frame;
    frame.hostCodeDepthAtEntry = hostCodeDepth;
    frame.record.Next = reinterpret_cast<EXCEPTION_REGISTRATION_RECORD*>(__readfsdword(0));
    frame.record.Handler = reinterpret_cast<PEXCEPTION_ROUTINE>(guardHandler);
    if (__builtin_setjmp(frame.jumpBuffer)) {
        return false; // the handler has already unlinked the frame
    }
    __writefsdword(0, reinterpret_cast<DWORD>(&frame.record));
    bool finished = runCatchingCpp(body, context, frame.hostCodeDepthAtEntry);
    __writefsdword(0, reinterpret_cast<DWORD>(frame.record.Next));
    return finished;
}

#else
#error "runGuardedCall needs structured exception handling for this compiler"
#endif
