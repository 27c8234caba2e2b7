/*
 * Reads running totals of processor time, so a caller takes two readings and subtracts them. This
 * process is asked for through the Windows API, the X server through its Linux stat file, where
 * every failure on the way gives -1.
 */
#include "process_cpu.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace bench {
namespace {

constexpr double kClockTicksPerSecond = 100.0; // Linux's USER_HZ for /proc/<pid>/stat

double fileTimeMs(const FILETIME& t) {
    // FILETIME counts steps of 100 ns in two halves; 10,000 steps are 1 ms.
    return double(uint64_t(t.dwHighDateTime) << 32 | t.dwLowDateTime) / 10000.0;
}

} // namespace

double processCpuMs() {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) {
        return 0.0;
    }
    return fileTimeMs(kernel) + fileTimeMs(user);
}

double xServerCpuMs() {
    const char* pid = std::getenv("QARNVOD_BENCH_XSERVER_PID");
    if (pid == nullptr || *pid == '\0') {
        return -1.0;
    }
    const std::string path = std::string("Z:\\proc\\") + pid + "\\stat";
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        return -1.0;
    }
    char text[1024] = {};
    const size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    text[n] = '\0';
    // Fields after the command name in parentheses: state, then 10 more, then utime and stime.
    const char* p = std::strrchr(text, ')');
    // The last parenthesis is the one sought, since the command name may contain some itself.
    if (p == nullptr) {
        return -1.0;
    }
    unsigned long long utime = 0, stime = 0;
    if (std::sscanf(p + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime,
                    &stime) != 2) {
        return -1.0;
    }
    return double(utime + stime) * 1000.0 / kClockTicksPerSecond;
}

} // namespace bench
