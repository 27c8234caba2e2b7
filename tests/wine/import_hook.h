// ImportHook: points one entry of a loaded module's import address table at a replacement for
// as long as the hook lives, so that a test sees every call that module makes to a system
// function, in order and as it happens. The replacement passes each call on through original().
#pragma once

#include <windows.h>

class ImportHook {
  public:
    // `library` and `function` as the module imports them by name ("gdi32.dll", "TextOutA").
    ImportHook(HMODULE module, const char* library, const char* function, void* replacement);
    ~ImportHook();
    ImportHook(const ImportHook&) = delete;
    ImportHook& operator=(const ImportHook&) = delete;

    bool installed() const { return slot_ != nullptr; }
    void* original() const { return original_; }

  private:
    void** slot_ = nullptr;
    void* original_ = nullptr;
};
