#!/usr/bin/env bash
# Builds the libFuzzer targets (tests/fuzz) with clang in $BUILD_ROOT/fuzz and runs each one from
# its seed corpus (tests/fuzz/corpus/<target>) for SECONDS (default 60) or 10 million executions,
# whichever comes first, FUZZ_JOBS targets at a time (default 4: the machine is shared).
#   tools/fuzz.sh [seconds] [target ...]      (no target: all of them)
# New inputs collect in $BUILD_ROOT/fuzz-corpus/<target>, findings (crash-*, leak-*, timeout-*,
# oom-*) in $BUILD_ROOT/fuzz-findings/<target>. Prints each target's executions, time and
# findings; exits non-zero when a target found something or did not build.
set -u
cd "$(dirname "${BASH_SOURCE[0]}")/.." || exit 1
export BUILD_ROOT=${BUILD_ROOT:-build}
seconds=${1:-60}
[ $# -gt 0 ] && shift
jobs=${FUZZ_JOBS:-4}
tree=$BUILD_ROOT/fuzz
logs=$BUILD_ROOT/logs
mkdir -p "$logs"

case $seconds in
'' | *[!0-9]*)
    echo "usage: tools/fuzz.sh [seconds] [target ...]" >&2
    exit 2
    ;;
esac

if ! cmake -S . -B "$tree" -DQARNVOD_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCMAKE_C_COMPILER=clang-14 >"$logs/fuzz-configure.log" 2>&1; then
    echo "fuzz: configuring $tree failed:"
    tail -n 40 "$logs/fuzz-configure.log"
    exit 1
fi
if ! cmake --build "$tree" -j"$(nproc)" >"$logs/fuzz-build.log" 2>&1; then
    echo "fuzz: building $tree failed:"
    grep -E -A5 'error|Error' "$logs/fuzz-build.log" | head -n 80
    exit 1
fi

targets=("$@")
if [ "${#targets[@]}" = 0 ]; then
    for exe in "$tree"/tests/fuzz/*_fuzz; do
        name=$(basename "$exe")
        targets+=("${name%_fuzz}")
    done
fi

# run_target NAME: one run, its summary line in $BUILD_ROOT/fuzz-findings/NAME.summary.
run_target() {
    local name=$1
    local exe=$tree/tests/fuzz/${name}_fuzz
    local corpus=$BUILD_ROOT/fuzz-corpus/$name
    local findings=$BUILD_ROOT/fuzz-findings/$name
    local log=$logs/fuzz-$name.log
    mkdir -p "$corpus" "$findings"
    if [ ! -x "$exe" ]; then
        echo "$name: no such target" >"$findings.summary"
        return 1
    fi
    local stamp=$findings/.started
    touch "$stamp"
    local started status
    started=$(date +%s)
    "$exe" -max_total_time="$seconds" -runs=10000000 -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$findings/" \
        "$corpus" "tests/fuzz/corpus/$name" >"$log" 2>&1
    status=$?
    local elapsed=$(($(date +%s) - started))
    local executions found
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    # Only what this run found: earlier findings stay until someone removes them.
    found=$(find "$findings" -maxdepth 1 -type f -newer "$stamp" -name '*-*' | wc -l)
    printf '%s: %s executions in %s s, %s findings%s\n' "$name" "${executions:-?}" "$elapsed" \
        "$found" "$([ "$status" = 0 ] || echo " (exit $status, see $log)")" >"$findings.summary"
    [ "$status" = 0 ] && [ "$found" = 0 ]
}

echo "fuzz: ${#targets[@]} targets, $seconds s or 10 million executions each, $jobs at a time"
failed=0
running=0
for name in "${targets[@]}"; do
    if [ "$running" -ge "$jobs" ]; then
        wait -n || failed=1
        running=$((running - 1))
    fi
    run_target "$name" &
    running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
    wait -n || failed=1
    running=$((running - 1))
done

for name in "${targets[@]}"; do
    cat "$BUILD_ROOT/fuzz-findings/$name.summary"
done
exit "$failed"
