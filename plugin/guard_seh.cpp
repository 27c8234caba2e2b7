#include "plugin/guard.h"

#include <windows.h>

namespace {

bool runCatchingCpp(void (*body)(void*), void* context) {
    try {
        body(context);
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

#if defined(_MSC_VER)

bool runGuardedCall(void (*body)(void*), void* context) {
    __try {
        return runCatchingCpp(body, context);
    } __except (EXCEPTION_EXECUTE_HANDLER) {
        return false;
    }
}

#elif defined(__GNUC__) && defined(__i386__)

#include <intrin.h>

// A frame-based handler on the thread's FS:[0] chain. When an exception reaches it, the frames
// above the guard are abandoned: the handler unlinks every registration above its own and jumps
// back into runGuardedCall.
namespace {

struct GuardFrame {
    EXCEPTION_REGISTRATION_RECORD record; // must come first: the OS passes its address
    void* jumpBuffer[5];                  // __builtin_setjmp's buffer
};

EXCEPTION_DISPOSITION __cdecl guardHandler(EXCEPTION_RECORD* exception, void* establisher, CONTEXT*,
                                           void*) {
    if (exception->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) {
        return ExceptionContinueSearch;
    }
    GuardFrame* frame = static_cast<GuardFrame*>(establisher);
    __writefsdword(0, reinterpret_cast<DWORD>(frame->record.Next));
    __builtin_longjmp(frame->jumpBuffer, 1);
}

} // namespace

bool runGuardedCall(void (*body)(void*), void* context) {
    GuardFrame frame;
    frame.record.Next = reinterpret_cast<EXCEPTION_REGISTRATION_RECORD*>(__readfsdword(0));
    frame.record.Handler = reinterpret_cast<PEXCEPTION_ROUTINE>(guardHandler);
    if (__builtin_setjmp(frame.jumpBuffer)) {
        return false; // the handler has already unlinked the frame
    }
    __writefsdword(0, reinterpret_cast<DWORD>(&frame.record));
    bool finished = runCatchingCpp(body, context);
    __writefsdword(0, reinterpret_cast<DWORD>(frame.record.Next));
    return finished;
}

#else
#error "runGuardedCall needs structured exception handling for this compiler"
#endif
