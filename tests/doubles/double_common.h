// What every recording double does on entry to an operation: log the call, then run the test's
// hook, deliver scripted window messages and raise a scripted fault.
#pragma once

#include "double_control.h"

#include <stdint.h>

// The attached control block, or this double's private one with the defaults.
DoubleControl* doubleControl();

// Logs the call and acts out the script for its start. `text` (may be null) is copied. The
// call's place in the log, or -1 when the log was full.
int32_t doubleEnter(int op, void* self, uintptr_t stack, int argCount, const intptr_t* args,
                    const char* text);

// Notes in the log entry of a create operation the object it handed out, which is alive from
// now on.
void doubleNoteMade(int32_t sequence, void* object);

// A release of `object`: it is alive no longer. One that was not alive (released before, or
// never made) is marked in the release's log entry and counted.
void doubleNoteReleased(int32_t sequence, const void* object);

bool doubleObjectAlive(const void* object);

// The next object of a double's pool to hand out: the first one after the last handed out that
// is not alive, so that a released object comes back as late as it can. With every one alive
// (a plug-in that leaked them all) the next in turn.
template <class Object> Object* doubleNextObject(Object (&pool)[DOUBLE_POOL_SIZE], int& next) {
    for (int i = 0; i < DOUBLE_POOL_SIZE; ++i) {
        Object* candidate = &pool[(next + i) % DOUBLE_POOL_SIZE];
        if (!doubleObjectAlive(candidate)) {
            next = (next + i + 1) % DOUBLE_POOL_SIZE;
            return candidate;
        }
    }
    Object* reused = &pool[next];
    next = (next + 1) % DOUBLE_POOL_SIZE;
    return reused;
}

// Sends (post == 0) or posts a message to the window given to the DVD navigator's init.
intptr_t doubleSendToDvdWindow(uint32_t message, int32_t post, intptr_t wParam, intptr_t lParam);

// The stack pointer at entry of the function using it: the address of its return address.
#define DOUBLE_ENTRY_STACK() ((uintptr_t)__builtin_frame_address(0) + sizeof(void*))

// DOUBLE_ENTER(op, self, text, args...): first statement of every operation.
#define DOUBLE_ENTER(op, self, text, ...)                                                          \
    do {                                                                                           \
        const intptr_t doubleArgs[] = {0, __VA_ARGS__};                                            \
        doubleEnter((op), (self), DOUBLE_ENTRY_STACK(),                                            \
                    (int)(sizeof(doubleArgs) / sizeof(doubleArgs[0])) - 1, doubleArgs + 1,         \
                    (text));                                                                       \
    } while (0)

// DOUBLE_ENTER_AT(sequence, op, self, text, args...): DOUBLE_ENTER that keeps the call's place in
// the log in a new constant named `sequence`.
#define DOUBLE_ENTER_AT(sequence, op, self, text, ...)                                             \
    const intptr_t sequence##Args[] = {0, __VA_ARGS__};                                            \
    const int32_t sequence = doubleEnter(                                                          \
        (op), (self), DOUBLE_ENTRY_STACK(),                                                        \
        (int)(sizeof(sequence##Args) / sizeof(sequence##Args[0])) - 1, sequence##Args + 1, (text))

#define DOUBLE_RESULT(op) (doubleControl()->result[(op)])

// Every double exports its attach function by ordinal 100.
extern "C" void DOUBLE_CDECL doubleAttach(DoubleControl* control);
