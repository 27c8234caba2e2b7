// Tamsic.dll stand-in: the process-wide file-access hook is a flag; while it is set, the engine
// asks resolvePath (ordinal 3) which file a playlist entry stands for.
#include "FileAccessHook.h"

#include "request_path.h"

#include <windows.h>

#include <cstring>

namespace {

volatile LONG hookInstalled = 0;

} // namespace

extern "C" {

void CLOSED_EXPORT_CALL installHook() {
    InterlockedExchange(&hookInstalled, 1);
}

void CLOSED_EXPORT_CALL removeHook() {
    InterlockedExchange(&hookInstalled, 0);
}

int32_t CLOSED_EXPORT_CALL resolvePath(const char* entry, char* out, uint32_t outSize) {
    try {
        std::string path;
        if (InterlockedCompareExchange(&hookInstalled, 0, 0) == 0 || entry == nullptr ||
            out == nullptr || outSize == 0 || !tamsic::requestPath(entry, path) ||
            path.size() >= outSize) {
            return 0;
        }
        std::memcpy(out, path.c_str(), path.size() + 1);
        return 1;
    } catch (...) {
        return 0;
    }
}

} // extern "C"
