// Wall-clock time and the program's own folder, for the benchmarks that run under Wine.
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

// The folder of the running program, where qarnvod.dll and the libraries lie.
inline std::string programFolder() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s = path;
    return s.substr(0, s.find_last_of("\\/"));
}

} // namespace bench
