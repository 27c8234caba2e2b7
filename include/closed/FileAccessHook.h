// Tamsic.dll: the process-wide file-access hook. Exports by ordinal only:
//   1 installHook()
//   2 removeHook()
// While installed, request-style entries that carry a "&path=" parameter open the file named
// there (see qarnvod.h); plain paths open as they are.
// The stand-in adds, for the engine only (the plug-in never calls it):
//   3 resolvePath(entry, out, outSize)  1 with the file to open in out while the hook is
//     installed and the entry names one; 0 otherwise (open the entry as it is). The stand-in
//     engine finds it in the Tamsic.dll already loaded in the process (GetModuleHandle).
#pragma once

#include "closed_abi.h"

extern "C" {
void CLOSED_EXPORT_CALL installHook();
void CLOSED_EXPORT_CALL removeHook();
int32_t CLOSED_EXPORT_CALL resolvePath(const char* entry, char* out, uint32_t outSize);
}
