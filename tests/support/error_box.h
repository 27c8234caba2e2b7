// The plug-in's error box as the test programs find it: a dialog titled "Error".
#pragma once

#include <windows.h>

#include <string.h>

namespace test_process {

inline bool isErrorBox(HWND window) {
    char className[16] = {};
    char title[16] = {};
    GetClassNameA(window, className, sizeof className);
    GetWindowTextA(window, title, sizeof title);
    return strcmp(className, "#32770") == 0 && strcmp(title, "Error") == 0;
}

} // namespace test_process
