// Wall-clock time, a message loop and the program's own folder, for the benchmarks that run
// under Wine.
#pragma once

#include <windows.h>

#include <string>

namespace bench {

// Milliseconds from the performance counter.
inline double nowMs() {
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return double(f.QuadPart);
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return double(counter.QuadPart) * 1000.0 / frequency;
}

// A host's message loop for ms: asleep until a message comes (the plug-in's timers included).
inline void pumpFor(double ms) {
    const double until = nowMs() + ms;
    MSG msg;
    for (double left = ms; left > 0; left = until - nowMs()) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, DWORD(left) + 1, QS_ALLINPUT);
    }
}

// The folder of the running program, where qarnvod.dll and the libraries lie.
inline std::string programFolder() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s = path;
    return s.substr(0, s.find_last_of("\\/"));
}

} // namespace bench
