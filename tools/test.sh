#!/usr/bin/env bash
# Builds everything and runs every test, from a fresh clone, as root:
#   packages (tools/setup.sh), the native tree $BUILD_ROOT/native and the cross trees
#   $BUILD_ROOT/win32 and $BUILD_ROOT/win32-ubsan (the same with UBSan in trap mode, whose
#   failed checks crash the test) built side by side, the native tests, then the Windows tests
#   of both cross trees under Wine, in parallel, each in a slot of its own (tools/wine-env.sh).
#   BUILD_ROOT defaults to build. The trees are built as they ship, RelWithDebInfo
#   (BUILD_TYPE=Debug for a debug build), with warnings as errors (WARNINGS_AS_ERRORS=OFF to see
#   them as warnings).
#
#   tools/test.sh [-R REGEX] [--native] [--repeat N]
#     -R REGEX    only the tests whose names match, in every tree (CTest's -R)
#     --native    only the native tree: no cross builds, no Wine
#     --repeat N  build once, then run the tests N times in a row; stops at the first round with
#                 a failure
# QARNVOD_JOBS sets the number of parallel builds and Wine slots (default: the cores, and twice
# as many slots, at most 30).
#
# Exits non-zero when a tree fails to build or a test fails; the last line reads
# "N passed, M failed".
set -u
cd "$(dirname "${BASH_SOURCE[0]}")/.." || exit 1

usage() {
    sed -n '/^#   tools\/test.sh \[/,/^# a half times/p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
}

regex=
native_only=0
rounds=1
while [ $# -gt 0 ]; do
    case $1 in
    -R)
        [ $# -ge 2 ] || usage
        regex=$2
        shift 2
        ;;
    --native)
        native_only=1
        shift
        ;;
    --repeat)
        if [ $# -lt 2 ] || ! [[ $2 =~ ^[1-9][0-9]*$ ]]; then
            usage
        fi
        rounds=$2
        shift 2
        ;;
    *) usage ;;
    esac
done

export BUILD_ROOT=${BUILD_ROOT:-build}
build_type=${BUILD_TYPE:-RelWithDebInfo}
warnings_as_errors=${WARNINGS_AS_ERRORS:-ON}
jobs=${QARNVOD_JOBS:-$(nproc)}
[[ $jobs =~ ^[1-9][0-9]*$ ]] || { echo "test: QARNVOD_JOBS must be a positive number" >&2; exit 2; }
# The Windows tests mostly wait on timers and message boxes, so twice as many slots as cores
# keeps the cores busy (measured on 15 cores: 24 slots take two thirds of the time of 15, 30
# slots 39 s where 22 take 46 s). Each slot is an X server, a wineserver and Wine's services,
# about 200 MB: at most 30.
slots=$jobs
if [ -z "${QARNVOD_JOBS:-}" ]; then
    slots=$((jobs * 2))
    [ "$slots" -le 30 ] || slots=30
fi
mkdir -p "$BUILD_ROOT"
logs=$BUILD_ROOT/logs
mkdir -p "$logs"
started=$(date +%s)

# since STAMP: seconds from the epoch second STAMP to now.
since() { echo "$(($(date +%s) - $1))s"; }

bash tools/setup.sh || exit 1
echo "test: set-up took $(since "$started")"

# Ninja for a new tree (it starts work sooner and spreads it better than make); a tree keeps the
# generator it was made with.
generator_arguments() {
    local cache=$BUILD_ROOT/$1/CMakeCache.txt
    if [ -e "$cache" ]; then
        return 0
    fi
    if command -v ninja >/dev/null; then
        echo "-G Ninja"
    fi
}

# configure_and_build NAME [cmake arguments...]: quiet unless it fails; says how long each step
# took. The build log of a Ninja tree is $BUILD_ROOT/NAME/.ninja_log: each step's start and end.
configure_and_build() {
    local name=$1
    shift
    local dir=$BUILD_ROOT/$name step_started
    step_started=$(date +%s)
    # shellcheck disable=SC2046 # the generator arguments are words
    if ! cmake -S . -B "$dir" $(generator_arguments "$name") -DCMAKE_BUILD_TYPE="$build_type" \
        -DQARNVOD_WARNINGS_AS_ERRORS="$warnings_as_errors" "$@" >"$logs/$name-configure.log" 2>&1; then
        echo "test: configuring $name failed:"
        tail -n 40 "$logs/$name-configure.log"
        return 1
    fi
    local configured=$(($(date +%s) - step_started))
    if ! cmake --build "$dir" -j"$jobs" >"$logs/$name-build.log" 2>&1; then
        echo "test: building $name failed:"
        grep -E -A5 'error|Error' "$logs/$name-build.log" | head -n 80
        return 1
    fi
    echo "test: $name configured in ${configured}s, built in $(since "$((step_started + configured))")"
}

trees=(native)
[ "$native_only" = 1 ] || trees+=(win32 win32-ubsan)
echo "test: building ${trees[*]/#/$BUILD_ROOT/} ($build_type)"
configure_and_build native &
native_build=$!
if [ "$native_only" = 0 ]; then
    configure_and_build win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake &
    win32_build=$!
    configure_and_build win32-ubsan -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
        -DQARNVOD_UBSAN_TRAP=ON &
    ubsan_build=$!
fi

# The Wine slots start while the trees build (a new prefix takes a while). The test lists are
# read under Wine only when CTest starts, so the builds themselves do not need them.
wine_ok=1
if [ "$native_only" = 0 ]; then
    # shellcheck source=tools/wine-env.sh
    source tools/wine-env.sh "$slots" || wine_ok=0
    [ "$wine_ok" = 0 ] || echo "test: $slots Wine slots ready after $(since "$started")"
fi

native_ok=1
win32_ok=1
ubsan_ok=1
wait "$native_build" || native_ok=0
[ "$native_only" = 1 ] || wait "$win32_build" || win32_ok=0
[ "$native_only" = 1 ] || wait "$ubsan_build" || ubsan_ok=0
echo "test: built after $(since "$started")"

passed=0
failed=0
broken=()
[ "$native_ok" = 1 ] || broken+=(native)
[ "$native_only" = 1 ] || [ "$win32_ok" = 1 ] || broken+=(win32)
[ "$native_only" = 1 ] || [ "$ubsan_ok" = 1 ] || broken+=(win32-ubsan)
[ "$wine_ok" = 1 ] || broken+=("wine environment")

# The Windows tests of every cross tree that built share one CTest run, so that the slots stay
# busy until the last test of either tree: $BUILD_ROOT/wine-tests lists the trees.
windows_trees=()
[ "$native_only" = 1 ] || [ "$win32_ok" = 0 ] || windows_trees+=(win32)
[ "$native_only" = 1 ] || [ "$ubsan_ok" = 0 ] || windows_trees+=(win32-ubsan)
mkdir -p "$BUILD_ROOT/wine-tests"
for tree in "${windows_trees[@]}"; do
    echo "subdirs(\"$(cd "$BUILD_ROOT/$tree" && pwd)\")"
done >"$BUILD_ROOT/wine-tests/CTestTestfile.cmake"

# ctest_of NAME [ctest arguments...]: runs the tree's tests; the output goes to standard output.
ctest_of() {
    local name=$1
    shift
    local filter=()
    [ -z "$regex" ] || filter=(-R "$regex")
    ctest --test-dir "$BUILD_ROOT/$name" --output-on-failure "${filter[@]}" "$@" 2>&1
}

# run_ctest NAME [ctest arguments...]: runs the tree's tests on the terminal and into its log, then
# count_ctest.
run_ctest() {
    local name=$1
    ctest_of "$@" | tee "$logs/$name-ctest.log"
    count_ctest "$name" "${PIPESTATUS[0]}"
}

# count_ctest NAME STATUS: adds the counts of the tree's log to passed and failed.
count_ctest() {
    local name=$1 status=$2
    local log=$logs/$name-ctest.log
    local summary total bad=0
    summary=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
    if [ -n "$summary" ]; then
        bad=$(sed -E 's/.*passed, ([0-9]+) tests? failed.*/\1/' <<<"$summary")
        total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$summary")
        passed=$((passed + total - bad))
        failed=$((failed + bad))
    elif [ "$status" = 0 ] && [ -n "$regex" ] && grep -q 'No tests were found' "$log"; then
        return 0 # the regex matches nothing in this tree
    fi
    if [ "$status" != 0 ] && [ "${bad:-0}" = 0 ]; then
        # CTest failed without a failing test: a test list could not be read, for instance.
        echo "test: ctest failed in $name (see $log)"
        failed=$((failed + 1))
    fi
}

windows_run=0
[ "$native_only" = 1 ] || [ "$wine_ok" = 0 ] || [ "${#windows_trees[@]}" = 0 ] || windows_run=1
for ((round = 1; round <= rounds; round++)); do
    [ "$rounds" = 1 ] || echo "test: round $round of $rounds"
    failed_before=$failed
    native_tests=
    if [ "$native_ok" = 1 ] && [ "$windows_run" = 1 ]; then
        # Beside the Windows tests, which mostly wait: the native output follows theirs.
        echo "test: native tests, beside the Windows tests (log: $logs/native-ctest.log)"
        (
            native_started=$(date +%s)
            ctest_of native -j"$jobs" >"$logs/native-ctest.log"
            echo $? >"$logs/native-ctest.status"
            echo "test: native tests took $(since "$native_started")" >>"$logs/native-ctest.log"
        ) &
        native_tests=$!
    elif [ "$native_ok" = 1 ]; then
        echo "test: native tests"
        phase_started=$(date +%s)
        run_ctest native -j"$jobs"
        echo "test: native tests took $(since "$phase_started")"
    fi
    if [ "$windows_run" = 1 ]; then
        echo "test: Windows tests of ${windows_trees[*]} under Wine, $slots at a time"
        phase_started=$(date +%s)
        run_ctest wine-tests -j"$slots" \
            --resource-spec-file "$QARNVOD_WINE_SLOTS_DIR/resources.json"
        echo "test: Windows tests took $(since "$phase_started")"
    fi
    if [ -n "$native_tests" ]; then
        wait "$native_tests"
        echo "test: native tests:"
        cat "$logs/native-ctest.log"
        count_ctest native "$(cat "$logs/native-ctest.status")"
    fi
    if [ "$failed" != "$failed_before" ] && [ "$round" -lt "$rounds" ]; then
        echo "test: round $round failed; not repeating"
        break
    fi
done
[ "$native_only" = 1 ] || [ "$wine_ok" = 0 ] || wine_env_stop

elapsed=$(($(date +%s) - started))
if [ "${#broken[@]}" != 0 ]; then
    echo "test: not built or not run: ${broken[*]} (logs in $logs)"
fi
echo "test: finished in ${elapsed}s"
echo "$passed passed, $failed failed"
[ "$failed" = 0 ] && [ "${#broken[@]}" = 0 ]
