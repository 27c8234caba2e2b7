/*
 * The few Windows declarations the doubles use, for their MSVC-ABI build. That build has no
 * Windows SDK and no C runtime; its import libraries come from the .def files in system_imports.
 */
#ifndef DOUBLES_MSVC_ABI_WINDOWS_H
#define DOUBLES_MSVC_ABI_WINDOWS_H

#include <stdint.h>

typedef struct HWND__* HWND;
typedef struct HMENU__* HMENU;
typedef unsigned int UINT;
typedef unsigned long DWORD;
typedef int BOOL;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef uintptr_t ULONG_PTR;

#define WINAPI __stdcall
#define MF_STRING 0x0000u
#define EXCEPTION_NONCONTINUABLE 0x1u

#ifdef __cplusplus
extern "C" {
#endif
__declspec(dllimport) void WINAPI
    RaiseException(DWORD code, DWORD flags, DWORD count, const ULONG_PTR* arguments);
__declspec(dllimport) LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM w, LPARAM l);
__declspec(dllimport) BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM w, LPARAM l);
__declspec(dllimport) BOOL WINAPI
    AppendMenuA(HMENU menu, UINT flags, uintptr_t id, const char* text);
#ifdef __cplusplus
}
#endif

#endif
