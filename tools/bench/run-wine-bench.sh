#!/usr/bin/env bash
# Builds one benchmark of the cross tree $BUILD_ROOT/win32 (BUILD_ROOT defaults to build;
# optimised, as it ships) with qarnvod.dll and the stand-ins, runs it under Wine
# (tools/wine-env.sh, one slot) and prints its figures:
#   tools/bench/run-wine-bench.sh NAME [benchmark arguments...]     e.g. blocking_bench --runs 10
set -u
cd "$(dirname "${BASH_SOURCE[0]}")/../.." || exit 1
[ $# -ge 1 ] || { echo "usage: tools/bench/run-wine-bench.sh NAME [arguments...]" >&2; exit 2; }
name=$1
shift
export BUILD_ROOT=${BUILD_ROOT:-build}
tree=$BUILD_ROOT/win32
mkdir -p "$BUILD_ROOT/logs"
log=$BUILD_ROOT/logs/$name-build.log

echo "$name: building $tree (log: $log)"
if ! { cmake -S . -B "$tree" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake &&
    cmake --build "$tree" --target "$name" -j"$(nproc)"; } >"$log" 2>&1; then
    echo "$name: build failed:"
    tail -n 40 "$log"
    exit 1
fi

# shellcheck source=tools/wine-env.sh
source tools/wine-env.sh 1 || exit 1 # one slot; not this script's arguments
trap wine_env_stop EXIT

out=$BUILD_ROOT/logs/$name.out
echo "$name: running on $DISPLAY"
wine "$tree/bin/$name.exe" "$@" >"$out" 2>&1 </dev/null
status=$?
tr -d '\r' <"$out"
exit $status
