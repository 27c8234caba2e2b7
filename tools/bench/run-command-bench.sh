#!/usr/bin/env bash
# Builds bin/command_bench.exe, qarnvod.dll and the stand-ins in the cross tree $BUILD_ROOT/win32
# (BUILD_ROOT defaults to build; optimised, as it ships), runs the benchmark under Wine
# (tools/wine-env.sh) and prints its figures. Arguments go to the benchmark, e.g. --only menu.
set -u
cd "$(dirname "${BASH_SOURCE[0]}")/../.." || exit 1
export BUILD_ROOT=${BUILD_ROOT:-build}
tree=$BUILD_ROOT/win32
mkdir -p "$BUILD_ROOT/logs"
log=$BUILD_ROOT/logs/command-bench-build.log

echo "command-bench: building $tree (log: $log)"
if ! { cmake -S . -B "$tree" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake &&
    cmake --build "$tree" --target command_bench -j"$(nproc)"; } >"$log" 2>&1; then
    echo "command-bench: build failed:"
    tail -n 40 "$log"
    exit 1
fi

# shellcheck source=tools/wine-env.sh
source tools/wine-env.sh 1 || exit 1 # one slot; not this script's arguments
trap wine_env_stop EXIT

out=$BUILD_ROOT/logs/command-bench.out
echo "command-bench: running on $DISPLAY"
wine "$tree/bin/command_bench.exe" "$@" >"$out" 2>&1 </dev/null
status=$?
tr -d '\r' <"$out"
exit $status
