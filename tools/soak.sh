#!/usr/bin/env bash
# The long soak: soak.exe (tests/soak) over several seeds at once, each in a Wine slot of its own
# (its own screen, prefix copy and home; tools/wine-env.sh), against the recording doubles.
#   tools/soak.sh [--actions N] [--seeds K] [--first S] [--doubles cdecl|stdcall|msvc] [--jobs J]
#                 [--tree win32|win32-ubsan] [--seed-timeout SECONDS]
# Seeds S .. S+K-1 (default 1..8), N actions each (default 100000), J at a time (default: K, at
# most the cores). Builds the cross tree $BUILD_ROOT/win32 first (BUILD_ROOT defaults to build);
# --tree win32-ubsan soaks the build that stops at undefined behaviour instead.
# soak.exe reports a top-level action that runs longer than 30 s as a hang itself; a seed that
# is still running after the outer bound (default 60 s + 20 ms an action, five times the pace
# measured under load) is killed and counted as a hang too.
# Prints a line per seed and a summary (actions, crashes, hangs, broken invariants, time); the
# report of a failed seed (its last actions) is in $BUILD_ROOT/soak/seed-S.log. Exits non-zero
# when a seed did not end clean.
set -u
cd "$(dirname "${BASH_SOURCE[0]}")/.." || exit 1

actions=100000
seeds=8
first=1
doubles=cdecl
jobs=
seed_timeout=
tree_name=win32
while [ $# -gt 0 ]; do
    case $1 in
    --actions | --seeds | --first | --doubles | --jobs)
        [ $# -ge 2 ] || { sed -n '4,14p' "$0" >&2; exit 2; }
        declare "${1#--}=$2"
        shift 2
        ;;
    --tree)
        [ $# -ge 2 ] || { sed -n '4,14p' "$0" >&2; exit 2; }
        tree_name=$2
        shift 2
        ;;
    --seed-timeout)
        [ $# -ge 2 ] || { sed -n '4,14p' "$0" >&2; exit 2; }
        seed_timeout=$2
        shift 2
        ;;
    *)
        sed -n '4,14p' "$0" >&2
        exit 2
        ;;
    esac
done
cores=$(nproc)
[ -n "$jobs" ] || jobs=$((seeds < cores ? seeds : cores))
[ -n "$seed_timeout" ] || seed_timeout=$((60 + actions / 50))

export BUILD_ROOT=${BUILD_ROOT:-build}
tree=$BUILD_ROOT/$tree_name
logs=$BUILD_ROOT/soak
mkdir -p "$logs"
if [ ! -e "$tree/CMakeCache.txt" ]; then
    ubsan=OFF
    [ "$tree_name" = win32-ubsan ] && ubsan=ON
    cmake -S . -B "$tree" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DQARNVOD_UBSAN_TRAP="$ubsan" \
        >"$logs/configure.log" 2>&1 ||
        { echo "soak: configuring $tree failed (see $logs/configure.log)"; exit 1; }
fi
cmake --build "$tree" -j"$cores" --target soak qarnvod doubles >"$logs/build.log" 2>&1 ||
    { echo "soak: building failed (see $logs/build.log)"; exit 1; }
soak_exe=$tree/bin/tests/soak.exe

# shellcheck source=tools/wine-env.sh
source tools/wine-env.sh "$jobs" || exit 1

started=$(date +%s)
echo "soak: seeds $first..$((first + seeds - 1)), $actions actions each, $jobs at a time" \
    "($tree_name, $doubles doubles, at most ${seed_timeout}s a seed)"

# run_seed SEED SLOT: one seed in one slot; its output goes to the seed's log.
run_seed() {
    local seed=$1 slot=$2
    (
        # shellcheck source=/dev/null
        source "$QARNVOD_WINE_SLOTS_DIR/$slot/env"
        timeout --kill-after=10 "$seed_timeout" \
            wine "$soak_exe" --seed "$seed" --actions "$actions" --doubles "$doubles"
    ) >"$logs/seed-$seed.log" 2>&1
    local status=$?
    if [ "$status" = 124 ] || [ "$status" = 137 ]; then
        echo "soak: seed $seed: HANG: still running after ${seed_timeout}s, killed by the outer" \
            "bound (the soak's own report, if any, is above)" >>"$logs/seed-$seed.log"
        status=4
    fi
    echo "$status" >"$logs/seed-$seed.status"
}

# Each slot runs its share of the seeds one after the other.
pids=()
for ((j = 0; j < jobs; j++)); do
    (
        for ((seed = first + j; seed < first + seeds; seed += jobs)); do
            run_seed "$seed" "s$j"
        done
    ) &
    pids+=($!)
done
for pid in "${pids[@]}"; do
    wait "$pid"
done

total=0
crashes=0
hangs=0
broken=0
other=0
for ((seed = first; seed < first + seeds; seed++)); do
    status=$(cat "$logs/seed-$seed.status" 2>/dev/null || echo 1)
    line=$(grep -E '^soak: seed ' "$logs/seed-$seed.log" | tail -n 1)
    case $status in
    0)
        done_actions=$(sed -E 's/^soak: seed [0-9]+: ([0-9]+) actions.*/\1/' <<<"$line")
        total=$((total + done_actions))
        ;;
    3) crashes=$((crashes + 1)) ;;
    4) hangs=$((hangs + 1)) ;;
    5) broken=$((broken + 1)) ;;
    *) other=$((other + 1)) ;;
    esac
    echo "  ${line:-soak: seed $seed: ended with status $status (see $logs/seed-$seed.log)}"
done
elapsed=$(($(date +%s) - started))
echo "soak: $seeds seeds, $total actions in all, $crashes crashes, $hangs hangs, $broken broken" \
    "invariants, $other other failures, ${elapsed}s"
[ "$crashes" = 0 ] && [ "$hangs" = 0 ] && [ "$broken" = 0 ] && [ "$other" = 0 ]
