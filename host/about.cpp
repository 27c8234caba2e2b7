/*
 * Adds an About item to the window's system menu and builds the text it shows, reading the version
 * of the loaded plug-in from its file on disk at each call.
 */
#include "host/about.h"

#include "host/host_app.h"

#include <vector>

namespace {

// The file version in the version resource of a loaded module, "a.b.c.d"; empty without one.
std::string fileVersionOf(HMODULE module) {
    char path[MAX_PATH] = "";
    // A null module has to be turned away first: Windows would answer with the path of the running
    // program instead.
    if (module == nullptr || GetModuleFileNameA(module, path, MAX_PATH) == 0) {
        return std::string();
    }
    DWORD unused = 0;
    const DWORD size = GetFileVersionInfoSizeA(path, &unused);
    if (size == 0) {
        return std::string();
    }
    std::vector<char> info(size);
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedSize = 0;
    if (!GetFileVersionInfoA(path, 0, size, info.data()) ||
        !VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &fixedSize) ||
        fixedSize < sizeof *fixed) {
        return std::string();
    }
    return std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
           std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
           std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." +
           std::to_string(LOWORD(fixed->dwFileVersionLS));
}

} // namespace

void addAboutItem(HWND window) {
    // FALSE returns the window's own copy of the menu, which can be changed; TRUE would reset it.
    HMENU menu = GetSystemMenu(window, FALSE);
    if (menu != nullptr) {
        AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(menu, MF_STRING, kSysCommandAbout, "About qarnvod sample host...");
    }
}

std::string aboutText() {
    const std::string plugin = fileVersionOf(app().plugin.module());
    return "qarnvod sample host " QARNVOD_VERSION "\n"
           "qarnvod.dll " +
           (plugin.empty() ? std::string("(no version information)") : plugin);
}

void showAboutBox(HWND owner) {
    MessageBoxA(owner, aboutText().c_str(), "About qarnvod sample host",
                MB_OK | MB_ICONINFORMATION);
}
