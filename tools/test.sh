#!/usr/bin/env bash
# Builds everything and runs every test, from a fresh clone, as root:
#   packages (tools/setup.sh), the native tree $BUILD_ROOT/native and the cross tree
#   $BUILD_ROOT/win32 built side by side, the native tests in parallel, then the Windows tests
#   under Wine (tools/wine-env.sh). BUILD_ROOT defaults to build. Both trees are built as they
#   ship, RelWithDebInfo (BUILD_TYPE=Debug for a debug build).
# Exits non-zero when a tree fails to build or a test fails; the last line reads
# "N passed, M failed".
set -u
cd "$(dirname "${BASH_SOURCE[0]}")/.."
export BUILD_ROOT=${BUILD_ROOT:-build}
build_type=${BUILD_TYPE:-RelWithDebInfo}
jobs=$(nproc)
mkdir -p "$BUILD_ROOT"
logs=$BUILD_ROOT/logs
mkdir -p "$logs"
started=$(date +%s)

bash tools/setup.sh || exit 1

# configure_and_build NAME [cmake arguments...]: quiet unless it fails.
configure_and_build() {
    local name=$1
    shift
    local dir=$BUILD_ROOT/$name
    if ! cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE="$build_type" "$@" >"$logs/$name-configure.log" 2>&1; then
        echo "test: configuring $name failed:"
        tail -n 40 "$logs/$name-configure.log"
        return 1
    fi
    if ! cmake --build "$dir" -j"$jobs" >"$logs/$name-build.log" 2>&1; then
        echo "test: building $name failed:"
        grep -E -A5 'error|Error' "$logs/$name-build.log" | head -n 80
        return 1
    fi
}

echo "test: building $BUILD_ROOT/native and $BUILD_ROOT/win32 ($build_type)"
configure_and_build native &
native_build=$!
configure_and_build win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake &
win32_build=$!

# The Wine environment starts while the trees build (a new prefix takes a while). Every test
# list is read under Wine only when CTest starts, so the builds themselves do not need it.
wine_ok=1
# shellcheck source=tools/wine-env.sh
source tools/wine-env.sh || wine_ok=0

native_ok=1
win32_ok=1
wait "$native_build" || native_ok=0
wait "$win32_build" || win32_ok=0

passed=0
failed=0
broken=()
[ "$native_ok" = 1 ] || broken+=(native)
[ "$win32_ok" = 1 ] || broken+=(win32)

# run_ctest NAME [ctest arguments...]: adds the tree's counts to passed and failed.
run_ctest() {
    local name=$1
    shift
    local log=$logs/$name-ctest.log
    ctest --test-dir "$BUILD_ROOT/$name" --output-on-failure "$@" 2>&1 | tee "$log"
    local status=${PIPESTATUS[0]}
    local summary total bad=0
    summary=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
    if [ -n "$summary" ]; then
        bad=$(sed -E 's/.*passed, ([0-9]+) tests? failed.*/\1/' <<<"$summary")
        total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$summary")
        passed=$((passed + total - bad))
        failed=$((failed + bad))
    fi
    if [ "$status" != 0 ] && [ "${bad:-0}" = 0 ]; then
        # CTest failed without a failing test: a test list could not be read, for instance.
        echo "test: ctest failed in $name (see $log)"
        failed=$((failed + 1))
    fi
}

if [ "$native_ok" = 1 ]; then
    echo "test: native tests"
    run_ctest native -j"$jobs"
fi

if [ "$win32_ok" = 1 ] && [ "$wine_ok" = 1 ]; then
    echo "test: Windows tests under Wine"
    # Wine tests share one screen and clipboard and take turns (RESOURCE_LOCK wine_display);
    # the others run beside them.
    run_ctest win32 -j"$jobs"
elif [ "$wine_ok" = 0 ]; then
    broken+=("wine environment")
fi
[ "$wine_ok" = 1 ] && wine_env_stop

elapsed=$(($(date +%s) - started))
if [ "${#broken[@]}" != 0 ]; then
    echo "test: not built or not run: ${broken[*]} (logs in $logs)"
fi
echo "test: finished in ${elapsed}s"
echo "$passed passed, $failed failed"
[ "$failed" = 0 ] && [ "${#broken[@]}" = 0 ]
