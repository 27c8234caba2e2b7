#include "media/library_links.h"

#include "media/sound/pcm_channels.h"

#include <windows.h>

#include <cstdint>
#include <vector>

namespace standin {
namespace {

typedef int32_t(__cdecl* ResolvePathFn)(const char* entry, char* out, uint32_t outSize);
typedef int32_t(__cdecl* VodSettingFn)(const char* key, char* out, uint32_t outSize);
typedef int32_t(__cdecl* ChannelModeFn)();

FARPROC loadedExport(const char* library, int ordinal) {
    HMODULE module = GetModuleHandleA(library);
    if (module == nullptr) {
        return nullptr;
    }
    return GetProcAddress(module, MAKEINTRESOURCEA(ordinal));
}

} // namespace

std::string resolveEntryPath(const char* entry) {
    if (entry == nullptr) {
        return std::string();
    }
    auto resolve = reinterpret_cast<ResolvePathFn>(
        reinterpret_cast<void*>(loadedExport("Tamsic.dll", kTamsicResolvePathOrdinal)));
    if (resolve != nullptr) {
        std::vector<char> out(MAX_PATH * 4, '\0');
        if (resolve(entry, out.data(), uint32_t(out.size())) != 0) {
            return std::string(out.data());
        }
    }
    return std::string(entry);
}

std::string vodSetting(const char* key) {
    auto setting = reinterpret_cast<VodSettingFn>(
        reinterpret_cast<void*>(loadedExport("Tamsic.dll", kTamsicVodSettingOrdinal)));
    std::vector<char> out(4096, '\0');
    if (setting != nullptr && setting(key, out.data(), uint32_t(out.size())) != 0) {
        return std::string(out.data());
    }
    return std::string();
}

int currentChannelMode() {
    auto mode = reinterpret_cast<ChannelModeFn>(
        reinterpret_cast<void*>(loadedExport("Tresk.dll", kTreskChannelModeOrdinal)));
    return mode != nullptr ? mode() : MODE_STEREO;
}

} // namespace standin
