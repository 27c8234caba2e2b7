// Loading qarnvod.dll and calling its one export.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "qarnvod.h"

#include <cstdint>
#include <string>

// Texts and window handles travel through the 32-bit parameters of vodHandleCommand.
static_assert(sizeof(void*) == 4, "qarnvod.dll is a 32-bit library: build the host for 32-bit");

class PluginClient {
  public:
    // Loads qarnvod.dll from the folder of the running program. Its closed libraries
    // (Brastel.dll and the others) are found there too, as the program's own folder comes first
    // in the DLL search order. On failure, *error says why.
    bool load(std::string* error);
    // Call only after VOD_TEARDOWN: the plug-in's windows and hooks must be gone first.
    void unload();
    bool loaded() const { return entry_ != nullptr; }
    HMODULE module() const { return module_; }

    // hostWindow is read by VOD_INIT only, so the other commands pass none.
    int init(HWND hostWindow, int barReserve, UINT notifyMessage) const;
    int call(int command, int param1 = 0, int param2 = 0) const;
    int callWithText(int command, const char* text, int param2 = 0) const;

  private:
    HMODULE module_ = nullptr;
    VodHandleCommandFn entry_ = nullptr;
};

inline int textParam(const char* text) {
    return static_cast<int>(reinterpret_cast<std::intptr_t>(text));
}
