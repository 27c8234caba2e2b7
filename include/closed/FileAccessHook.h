// Tamsic.dll: the process-wide file-access hook. Exports by ordinal only:
//   1 installHook()
//   2 removeHook()
// While installed, request-style entries that carry a "&path=" parameter open the file named
// there (see qarnvod.h); plain paths open as they are.
// The stand-in adds, for the engine only (the plug-in never calls it):
//   3 resolvePath(entry, out, outSize)  1 with what to open in out while the hook is installed
//     and the entry stands for something else (a file, or a URL of the VOD server); 0
//     otherwise (open the entry as it is).
//   4 vodSetting(key, out, outSize)  1 with the value of the key in section [vod] of
//     Tamsic.ini beside the DLL (the file of "ca" as a full path); 0 without one.
// The stand-in engine finds both in the Tamsic.dll already loaded in the process
// (GetModuleHandle).
#pragma once

#include "closed_abi.h"

extern "C" {
void CLOSED_EXPORT_CALL installHook();
void CLOSED_EXPORT_CALL removeHook();
int32_t CLOSED_EXPORT_CALL resolvePath(const char* entry, char* out, uint32_t outSize);
int32_t CLOSED_EXPORT_CALL vodSetting(const char* key, char* out, uint32_t outSize);
}
