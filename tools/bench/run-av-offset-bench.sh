#!/usr/bin/env bash
# How far apart picture and sound reach the viewer over a long play: a marked clip (black, a
# white frame each second with a 100 ms 1 kHz tone starting with it; 1080p25, H.264/AAC .mp4 and
# MPEG-2 .mpg, made by ffmpeg) played by the stand-in engine (standin_driver play) onto a
# PulseAudio null sink, a device paced like real hardware, and watched from outside by
# av_offset_probe: one pixel of the screen for the flashes, the sink's monitor (parec) for the
# tones, both on the machine's monotonic clock. Prints, for each clip, the pairs and the offset
# of sound minus picture: mean, range and largest. Never fails on a figure.
#   tools/bench/run-av-offset-bench.sh [seconds]   (default 600: ten minutes a clip)
set -u
cd "$(dirname "${BASH_SOURCE[0]}")/../.." || exit 1
seconds=${1:-600}
export BUILD_ROOT=${BUILD_ROOT:-build}
mkdir -p "$BUILD_ROOT/logs" "$BUILD_ROOT/bench-media"
log=$BUILD_ROOT/logs/av-offset-build.log
if ! { cmake -S . -B "$BUILD_ROOT/win32" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake &&
    cmake --build "$BUILD_ROOT/win32" --target standin_driver standins -j"$(nproc)" &&
    cmake -S . -B "$BUILD_ROOT/native" &&
    cmake --build "$BUILD_ROOT/native" --target av_offset_probe -j"$(nproc)"; } >"$log" 2>&1; then
    echo "av-offset: build failed:"
    tail -n 40 "$log"
    exit 1
fi

video="color=c=black:s=1920x1080:r=25:d=$seconds,drawbox=x=0:y=0:w=iw:h=ih:color=white:t=fill:enable='eq(mod(n\\,25)\\,0)'"
tone="aevalsrc='if(lt(mod(t\\,1)\\,0.1)\\,0.5*sin(2*PI*1000*t)\\,0)':s=48000:d=$seconds"
clips=()
for kind in mp4 mpg; do
    clip=$BUILD_ROOT/bench-media/marked-$seconds.$kind
    if [ ! -s "$clip" ]; then
        if [ "$kind" = mp4 ]; then
            codecs=(-c:v libx264 -preset veryfast -crf 23 -pix_fmt yuv420p -c:a aac -b:a 128k)
        else
            codecs=(-c:v mpeg2video -q:v 4 -c:a mp2 -b:a 192k -f vob)
        fi
        ffmpeg -v error -y -f lavfi -i "$video" -f lavfi -i "$tone" "${codecs[@]}" "$clip" ||
            exit 1
    fi
    clips+=("$clip")
done

# shellcheck source=tools/wine-env.sh
source tools/wine-env.sh || exit 1
pulse_dir=$(mktemp -d /tmp/qarnvod-pulse.XXXXXX)
# shellcheck disable=SC2317 # called by the trap
stop() {
    XDG_RUNTIME_DIR=$pulse_dir HOME=$pulse_dir PULSE_SERVER=unix:$pulse_dir/pulse/native \
        pactl exit 2>/dev/null
    rm -rf "$pulse_dir"
    wine_env_stop
}
trap stop EXIT
XDG_RUNTIME_DIR=$pulse_dir HOME=$pulse_dir pulseaudio --daemonize=yes --exit-idle-time=-1 -n \
    --load="module-null-sink sink_name=nul" --load=module-native-protocol-unix 2>/dev/null
export PULSE_SERVER=unix:$pulse_dir/pulse/native

echo "av-offset: $seconds s a clip, 1080p25, one marker a second; load average $(cut -d' ' -f1-3 /proc/loadavg)"
for clip in "${clips[@]}"; do
    windows=$(winepath -w "$clip")
    wine "$BUILD_ROOT/win32/bin/standin_driver.exe" play "$windows" $(((seconds + 1) * 1000)) 0 \
        >"$BUILD_ROOT/logs/av-offset-driver.log" 2>&1 &
    driver=$!
    sleep 1.5
    echo "$(basename "$clip"): $("$BUILD_ROOT/native/tools/bench/av_offset_probe" "$DISPLAY" 100 100 \
        nul.monitor "$((seconds - 2))" 2>"$BUILD_ROOT/logs/av-offset-$(basename "$clip").pairs")"
    wait "$driver"
    tr -d '\r' <"$BUILD_ROOT/logs/av-offset-driver.log" | grep "position after"
done
