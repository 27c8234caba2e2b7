#!/usr/bin/env bash
# The engine benchmark (tools/bench/engine_bench.cpp) on a screen big enough for 1080p and a
# sound device paced like real hardware. Arguments: seconds per clip (default 6), rounds
# (default 3).
QARNVOD_BENCH=engine_bench QARNVOD_BENCH_PULSE=1 exec bash "$(dirname "${BASH_SOURCE[0]}")/run-playback-bench.sh" "$@"
