// bench_empty.dll: one export of vodHandleCommand's shape that does nothing, built with the
// plug-in's flags, so command_bench can set the plug-in's round trip beside the least a call
// across a DLL boundary costs.
#include "qarnvod.h"

extern "C" __declspec(dllexport) int VOD_CDECL benchEmptyEntry(void*, int, int, int) {
    return 0;
}
