// Calling conventions of the closed libraries.
//
// The libraries are built with Microsoft's compiler. Their interface objects are classes of
// virtual operations with no virtual destructor and no data members; member functions use
// thiscall (ECX = this, arguments on the stack, popped by the callee) under MSVC and mingw alike,
// so the vtable slots and the stack line up across compilers.
//
// The plain exports (createEngine and the others) are imported by ordinal. Their calling
// convention is not documented, so they are declared cdecl here and the plug-in calls them
// through a seam that restores the stack pointer afterwards (plugin/plain_call.h): a cdecl or a
// stdcall library both work. A library built here may choose either with CLOSED_EXPORT_CALL.
#pragma once

#include <stdint.h>

#if defined(_MSC_VER) || defined(__MINGW32__) || defined(_WIN32)
#define CLOSED_THISCALL __thiscall
#else
#define CLOSED_THISCALL
#endif

#ifndef CLOSED_EXPORT_CALL
#if defined(_WIN32)
#define CLOSED_EXPORT_CALL __cdecl
#else
#define CLOSED_EXPORT_CALL
#endif
#endif
