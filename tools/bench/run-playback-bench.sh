#!/usr/bin/env bash
# Builds bin/playback_bench.exe (or QARNVOD_BENCH, e.g. engine_bench) in the cross tree
# $BUILD_ROOT/win32 (BUILD_ROOT defaults to build) and runs it under Wine, then prints its table.
# Arguments go to the benchmark (seconds per clip, default 4). With QARNVOD_BENCH_PULSE=1 the
# sound goes to a PulseAudio null sink of its own, a device paced like real hardware, which
# the engine then takes its clock from (tools/bench/run-engine-bench.sh sets both).
#
# The benchmark plays 1920 x 1080 in a window of that size, which does not fit on the
# 1280 x 1024 screen of tools/wine-env.sh: this script starts its own Xvfb of 1920 x 1200 on a
# free display (or QARNVOD_BENCH_DISPLAY, e.g. :87), hands it to wine-env.sh, and stops it again.
set -u
cd "$(dirname "${BASH_SOURCE[0]}")/../.." || exit 1
export BUILD_ROOT=${BUILD_ROOT:-build}
tree=$BUILD_ROOT/win32
bench=${QARNVOD_BENCH:-playback_bench}
mkdir -p "$BUILD_ROOT/logs"
log=$BUILD_ROOT/logs/$bench-build.log

echo "playback-bench: building $tree (log: $log)"
if ! { cmake -S . -B "$tree" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake &&
    cmake --build "$tree" --target "$bench" -j"$(nproc)"; } >"$log" 2>&1; then
    echo "playback-bench: build failed:"
    tail -n 40 "$log"
    exit 1
fi

xvfb_log=$BUILD_ROOT/logs/playback-bench-xvfb.log
if [ -n "${QARNVOD_BENCH_DISPLAY:-}" ]; then
    display=${QARNVOD_BENCH_DISPLAY#:}
    Xvfb ":$display" -screen 0 1920x1200x24 -nolisten tcp >"$xvfb_log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [ -e "/tmp/.X11-unix/X$display" ] && break
        sleep 0.05
    done
else
    fdfile=$(mktemp)
    Xvfb -displayfd 9 -screen 0 1920x1200x24 -nolisten tcp 9>"$fdfile" >"$xvfb_log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [ -s "$fdfile" ] && break
        sleep 0.05
    done
    display=$(tr -d '\n ' <"$fdfile")
    rm -f "$fdfile"
fi
if [ -z "$display" ] || ! kill -0 "$xvfb_pid" 2>/dev/null; then
    echo "playback-bench: Xvfb did not start (see $xvfb_log)"
    exit 1
fi

# wine-env.sh uses a display that is already served and leaves it running.
export QARNVOD_DISPLAY=:$display
# shellcheck source=tools/wine-env.sh
if ! source tools/wine-env.sh; then
    kill "$xvfb_pid"
    exit 1
fi
pulse_dir=
# shellcheck disable=SC2317 # called by the trap
stop_pulse() {
    if [ -n "$pulse_dir" ]; then
        XDG_RUNTIME_DIR=$pulse_dir HOME=$pulse_dir PULSE_SERVER=unix:$pulse_dir/pulse/native \
            pactl exit 2>/dev/null
        rm -rf "$pulse_dir"
    fi
}
trap 'wine_env_stop; stop_pulse; kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null' EXIT
if [ "${QARNVOD_BENCH_PULSE:-0}" = 1 ]; then
    # A short path: the daemon's socket lies under it.
    pulse_dir=$(mktemp -d /tmp/qarnvod-pulse.XXXXXX)
    XDG_RUNTIME_DIR=$pulse_dir HOME=$pulse_dir pulseaudio --daemonize=yes --exit-idle-time=-1 -n \
        --load="module-null-sink sink_name=nul" --load=module-native-protocol-unix 2>/dev/null
    export PULSE_SERVER=unix:$pulse_dir/pulse/native
fi

out=$BUILD_ROOT/logs/$bench.out
echo "playback-bench: running on :$display (writes its clips first)"
QARNVOD_BENCH_XSERVER_PID=$xvfb_pid wine "$tree/bin/$bench.exe" "$@" >"$out" 2>&1 </dev/null
status=$?
tr -d '\r' <"$out" | grep -v -e '^writing ' -e '^playing ' -e '^round '
exit $status
