// Tamsic.dll stand-in: the process-wide file-access hook is a flag; while it is set, the engine
// asks resolvePath (ordinal 3) where a playlist entry's bytes come from: a URL of the VOD
// server, a local file, or the entry as it stands (net/vod_entry.h). The server and the
// network's other settings are read from Tamsic.ini beside this DLL, section [vod], on every
// call, so that a change applies to the next entry.
#include "FileAccessHook.h"

#include "net/vod_entry.h"

#include <windows.h>

#include <cstring>
#include <string>

namespace {

volatile LONG hookInstalled = 0;

// This DLL's folder, with its trailing '\'.
std::string ownFolder() {
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&ownFolder), &self);
    char path[MAX_PATH * 2] = {};
    const DWORD n = GetModuleFileNameA(self, path, DWORD(sizeof path));
    if (n == 0 || n >= sizeof path) {
        return std::string();
    }
    std::string folder(path, n);
    return folder.substr(0, folder.find_last_of("\\/") + 1);
}

std::string setting(const char* key) {
    const std::string folder = ownFolder();
    if (folder.empty()) {
        return std::string();
    }
    char value[2048] = {};
    GetPrivateProfileStringA("vod", key, "", value, DWORD(sizeof value),
                             (folder + "Tamsic.ini").c_str());
    std::string text = value;
    // Files named in the settings are beside them unless the name says otherwise.
    if (std::strcmp(key, "ca") == 0 && !text.empty() && text.find(':') == std::string::npos &&
        text[0] != '\\' && text[0] != '/') {
        text = folder + text;
    }
    return text;
}

// Entries are code page 936 text, as the plug-in reads them; URLs carry UTF-8.
std::string utf8Of(const char* ansi) {
    const int wide = MultiByteToWideChar(936, 0, ansi, -1, nullptr, 0);
    if (wide <= 0) {
        return std::string(ansi);
    }
    std::wstring w(size_t(wide), L'\0');
    MultiByteToWideChar(936, 0, ansi, -1, &w[0], wide);
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) {
        return std::string(ansi);
    }
    std::string utf8(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, &utf8[0], n, nullptr, nullptr);
    utf8.resize(size_t(n - 1));
    return utf8;
}

int32_t copyOut(const std::string& text, char* out, uint32_t outSize) {
    if (text.size() >= outSize) {
        return 0;
    }
    std::memcpy(out, text.c_str(), text.size() + 1);
    return 1;
}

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
        if (InterlockedCompareExchange(&hookInstalled, 0, 0) == 0 || entry == nullptr ||
            out == nullptr || outSize == 0) {
            return 0;
        }
        const net::EntryPlace place = net::placeOfEntry(setting("server"), utf8Of(entry), entry);
        return place.source == net::EntrySource::AsIs ? 0 : copyOut(place.where, out, outSize);
    } catch (...) {
        return 0;
    }
}

int32_t CLOSED_EXPORT_CALL vodSetting(const char* key, char* out, uint32_t outSize) {
    try {
        if (key == nullptr || out == nullptr || outSize == 0) {
            return 0;
        }
        const std::string value = setting(key);
        return value.empty() ? 0 : copyOut(value, out, outSize);
    } catch (...) {
        return 0;
    }
}

} // extern "C"
