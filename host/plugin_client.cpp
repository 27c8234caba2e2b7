/*
 * Loads the plug-in and sends every command through its one exported function. load() must succeed
 * before commands have an effect; until then, and after unload(), they return 0. init() passes the
 * host window, while call() and callWithText() pass a null window.
 */
#include "host/plugin_client.h"

namespace {

std::string folderOfThisProgram() {
    char path[MAX_PATH] = "";
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, length);
    const std::size_t slash = folder.find_last_of("\\/");
    // The separator stays on, so load() can append the file name directly.
    return slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
}

} // namespace

bool PluginClient::load(std::string* error) {
    const std::string path = folderOfThisProgram() + "qarnvod.dll";
    module_ = LoadLibraryA(path.c_str());
    if (module_ == nullptr) {
        *error = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    entry_ = reinterpret_cast<VodHandleCommandFn>(
        reinterpret_cast<void*>(GetProcAddress(module_, VOD_EXPORT_NAME)));
    if (entry_ == nullptr) {
        *error = path + " has no export " VOD_EXPORT_NAME;
        // Releases the module again, so a failed load leaves both members null.
        unload();
        return false;
    }
    return true;
}

void PluginClient::unload() {
    // Cleared before the library goes, so a later call returns 0 instead of jumping into unmapped
    // code.
    entry_ = nullptr;
    if (module_ != nullptr) {
        FreeLibrary(module_);
        module_ = nullptr;
    }
}

int PluginClient::init(HWND hostWindow, int barReserve, UINT notifyMessage) const {
    return entry_ ? entry_(hostWindow, VOD_INIT, barReserve, static_cast<int>(notifyMessage)) : 0;
}

int PluginClient::call(int command, int param1, int param2) const {
    return entry_ ? entry_(nullptr, command, param1, param2) : 0;
}

int PluginClient::callWithText(int command, const char* text, int param2) const {
    return call(command, textParam(text), param2);
}
