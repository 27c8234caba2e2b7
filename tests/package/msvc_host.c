/* A host as Microsoft's linker links it: compiled for the MSVC ABI, linked by lld-link against
 * lib/qarnvod.lib with no C runtime. Calling through the import proves the library names the
 * export as the DLL does and that both sides agree on the calling convention. The exit code
 * tells the outcome: 0 when both calls gave the documented result. */
#include "qarnvod.h"

__declspec(dllimport) void __stdcall ExitProcess(unsigned int code);

void __stdcall start(void) {
    /* Before VOD_INIT: a playlist of one (empty) entry, and codes outside the table do nothing
     * and return 1. */
    int count = vodHandleCommand(0, VOD_GET_COUNT, 0, 0);
    int outside = vodHandleCommand(0, VOD_LAST_COMMAND + 1, 0, 0);
    ExitProcess(count == 1 && outside == 1 ? 0 : 1);
}
