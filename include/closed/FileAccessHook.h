// Tamsic.dll: the process-wide file-access hook. Exports by ordinal only:
//   1 installHook()
//   2 removeHook()
// While installed, request-style entries that carry a "&path=" parameter open the file named
// there (see qarnvod.h); plain paths open as they are.
#pragma once

#include "closed_abi.h"

extern "C" {
void CLOSED_EXPORT_CALL installHook();
void CLOSED_EXPORT_CALL removeHook();
}
