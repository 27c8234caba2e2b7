#include "double_common.h"

#include <windows.h>

namespace {

DoubleControl* attached;
DoubleControl privateControl;
bool privateReady;

bool matchesCall(int32_t onCall, int32_t callNumber) {
    return onCall == 0 || onCall == callNumber;
}

void copyText(char* to, const char* from) {
    int i = 0;
    for (; i < DOUBLE_TEXT_SIZE - 1 && from[i] != 0; ++i)
        to[i] = from[i];
    to[i] = 0;
}

DoubleCall* logCall(DoubleControl* c, int op, void* self, uintptr_t stack, int argCount,
                    const intptr_t* args, const char* text, DoubleCall* scratch) {
    int32_t callNumber = ++c->callCount[op];
    DoubleCall* call = scratch;
    if (c->logCount < DOUBLE_MAX_CALLS) {
        call = &c->log[c->logCount];
        call->sequence = c->logCount++;
    } else {
        ++c->logDropped;
        call->sequence = -1;
    }
    call->op = op;
    call->library = double_op_library(op);
    call->callNumber = callNumber;
    call->argCount = argCount > DOUBLE_MAX_ARGS ? DOUBLE_MAX_ARGS : argCount;
    for (int i = 0; i < DOUBLE_MAX_ARGS; ++i)
        call->args[i] = i < call->argCount ? args[i] : 0;
    call->self = self;
    call->made = nullptr;
    call->raised = 0;
    call->notAlive = 0;
    call->stack = stack;
    call->hasText = text != nullptr;
    call->text[0] = 0;
    if (text != nullptr)
        copyText(call->text, text);
    return call;
}

void deliverScriptedMessages(DoubleControl* c, const DoubleCall* call) {
    for (const DoubleMessage& m : c->messages) {
        if (m.op != call->op || !matchesCall(m.onCall, call->callNumber))
            continue;
        HWND window = static_cast<HWND>(m.window != nullptr ? m.window : c->dvdWindow);
        if (m.post)
            PostMessageA(window, m.message, static_cast<WPARAM>(m.wParam), m.lParam);
        else
            SendMessageA(window, m.message, static_cast<WPARAM>(m.wParam), m.lParam);
    }
}

int thrownObject;
// The first page is never mapped; its address 4 is not null, so UBSan lets the store fault.
constexpr uintptr_t kFaultAddress = sizeof(int);

// What an MSVC-built library's C++ throw looks like to the OS.
void raiseMsvcThrow() {
    const ULONG_PTR parameters[3] = {0x19930520, reinterpret_cast<ULONG_PTR>(&thrownObject), 0};
    RaiseException(0xE06D7363, EXCEPTION_NONCONTINUABLE, 3, parameters);
}

void writeToFirstPage() {
    // Both volatile: the compiler may neither assume the address nor drop the store as
    // unobserved (an optimised build dropped it when only the pointer was volatile).
    volatile int* volatile address = reinterpret_cast<volatile int*>(kFaultAddress);
    *address = 1;
}

void raiseScriptedFault(DoubleControl* c, DoubleCall* call) {
    const DoubleFault& fault = c->fault[call->op];
    if (fault.kind == DOUBLE_FAULT_NONE || !matchesCall(fault.onCall, call->callNumber))
        return;
    call->raised = 1;
    c->raising = 1;
    c->raisingOp = call->op;
    if (fault.kind == DOUBLE_FAULT_MSVC_THROW) {
        c->raisingCode = 0xE06D7363;
        c->raisingData = reinterpret_cast<uintptr_t>(&thrownObject);
        raiseMsvcThrow();
    } else {
        c->raisingCode = 0xC0000005;
        c->raisingData = kFaultAddress;
        writeToFirstPage();
    }
}

DoubleObject* findObject(DoubleControl* c, const void* object) {
    for (DoubleObject& o : c->objects)
        if (o.object == object && object != nullptr)
            return &o;
    return nullptr;
}

void noteNotAlive(DoubleControl* c, int32_t sequence) {
    ++c->notAliveCalls;
    if (sequence >= 0 && sequence < c->logCount)
        c->log[sequence].notAlive = 1;
}

} // namespace

DoubleControl* doubleControl() {
    if (attached != nullptr)
        return attached;
    if (!privateReady) {
        double_control_reset(&privateControl);
        privateReady = true;
    }
    return &privateControl;
}

int32_t doubleEnter(int op, void* self, uintptr_t stack, int argCount, const intptr_t* args,
                    const char* text) {
    DoubleControl* c = doubleControl();
    static DoubleCall overflow; // where a call goes when the log is full
    DoubleCall* call = logCall(c, op, self, stack, argCount, args, text, &overflow);
    const int32_t sequence = call->sequence; // read before the hook may log other calls
    if (self != nullptr && !doubleObjectAlive(self))
        noteNotAlive(c, sequence);
    if (c->hook != nullptr && c->hookOp == op && matchesCall(c->hookOnCall, call->callNumber))
        c->hook(c->hookContext, call);
    deliverScriptedMessages(c, call);
    raiseScriptedFault(c, call);
    return sequence;
}

void doubleNoteMade(int32_t sequence, void* object) {
    DoubleControl* c = doubleControl();
    if (sequence >= 0 && sequence < c->logCount)
        c->log[sequence].made = object;
    DoubleObject* known = findObject(c, object);
    if (known == nullptr) {
        for (DoubleObject& o : c->objects) {
            if (o.object == nullptr) {
                known = &o;
                break;
            }
        }
    }
    if (known != nullptr) {
        known->object = object;
        known->alive = 1;
    }
}

void doubleNoteReleased(int32_t sequence, const void* object) {
    DoubleControl* c = doubleControl();
    DoubleObject* known = findObject(c, object);
    if (known == nullptr || !known->alive) {
        noteNotAlive(c, sequence);
        return;
    }
    known->alive = 0;
}

bool doubleObjectAlive(const void* object) {
    const DoubleObject* known = findObject(doubleControl(), object);
    return known != nullptr && known->alive;
}

intptr_t doubleSendToDvdWindow(uint32_t message, int32_t post, intptr_t wParam, intptr_t lParam) {
    HWND window = static_cast<HWND>(doubleControl()->dvdWindow);
    if (post)
        return PostMessageA(window, message, static_cast<WPARAM>(wParam), lParam);
    return SendMessageA(window, message, static_cast<WPARAM>(wParam), lParam);
}

extern "C" void DOUBLE_CDECL doubleAttach(DoubleControl* control) {
    attached = control;
}
