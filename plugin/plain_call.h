// Calls into the plain exports of the closed libraries.
//
// Their calling convention is not documented: a library may be built with cdecl (the caller
// removes the arguments) or stdcall (the callee does). These calls save the stack pointer
// before the call and restore it afterwards, so either works.
#pragma once

#include <stdint.h>

uintptr_t callPlainExport(const void* function);
uintptr_t callPlainExport(const void* function, uintptr_t argument);
