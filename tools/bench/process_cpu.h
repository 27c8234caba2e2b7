// CPU time used so far, in milliseconds: by this process (all its threads), and by the X server
// that Wine draws through, when the benchmark was told its process id (QARNVOD_BENCH_XSERVER_PID)
// and can read its /proc entry through Wine's drive Z:.
#pragma once

#include <cstdint>

namespace bench {

double processCpuMs();
// Negative when unknown.
double xServerCpuMs();

} // namespace bench
