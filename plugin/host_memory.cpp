/*
 * Walks the range with VirtualQuery, one region of equal pages at a time, and answers false at the
 * first one that fails the test.
 */
#include "plugin/host_memory.h"

#include <windows.h>

namespace {

constexpr DWORD kWritable =
    PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;

} // namespace

bool hostMayWrite(const char* text, size_t size) {
    const char* p = text;
    const char* const end = text + size;
    while (p < end) {
        MEMORY_BASIC_INFORMATION region;
        if (VirtualQuery(p, &region, sizeof region) != sizeof region ||
            region.State != MEM_COMMIT || (region.Protect & kWritable) == 0 ||
            (region.Protect & PAGE_GUARD) != 0) {
            return false;
        }
        // The step goes to the region's end, so a text inside one region costs one query.
        const char* next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
        if (next <= p) {
            return false; // the end of the address space
        }
        p = next;
    }
    return true;
}
