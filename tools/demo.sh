#!/usr/bin/env bash
# The main job: builds qarnvod.dll, the stand-in libraries and the sample host, makes the sample
# media, and plays the sample playlist in the sample host.
#
#   bash tools/demo.sh
#
# With a display ($DISPLAY set and reachable) the host opens there for you to use. Without one
# (as on a server or in CI) it runs on a virtual screen through tools/demo/demo.txt and leaves
# screenshots (PNG) and the plug-in's frame snapshots (BMP) in out/demo/.
#
# Environment: BUILD_ROOT (default build) holds win32/, native/ and the Wine prefix; OUT_DIR
# (default out) receives media/ and demo/; QARNVOD_DISPLAY picks the virtual display (e.g. :71).
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$repo"
export BUILD_ROOT=${BUILD_ROOT:-build}
out=${OUT_DIR:-out}
mkdir -p "$out"
out=$(cd "$out" && pwd)
build=$(mkdir -p "$BUILD_ROOT" && cd "$BUILD_ROOT" && pwd)
log=$build/demo.log
: >"$log"

step() { echo "demo: $*"; }
run_logged() {
    "$@" >>"$log" 2>&1 || { echo "demo: failed: $* (last lines of $log)" >&2; tail -n 25 "$log" >&2; exit 1; }
}

bash tools/setup.sh

step "building the cross tree $build/win32 (qarnvod.dll, stand-ins, sample host)"
run_logged cmake -S . -B "$build/win32" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
run_logged cmake --build "$build/win32" -j "$(nproc)" --target qarnvod standins qarnvod-host
step "building the native tree $build/native (mediagen)"
run_logged cmake -S . -B "$build/native"
run_logged cmake --build "$build/native" -j "$(nproc)" --target mediagen

mediagen=$build/native/tools/mediagen/mediagen
if [ ! -e "$out/media/playlist.txt" ] || [ "$mediagen" -nt "$out/media/playlist.txt" ]; then
    step "writing the sample media to $out/media"
    run_logged "$mediagen" "$out/media"
fi

host=$build/win32/bin/qarnvod-host.exe

display_reachable() {
    [ -n "${DISPLAY:-}" ] && xwd -root -silent -display "$DISPLAY" >/dev/null 2>&1
}

if display_reachable; then
    step "opening the sample host on $DISPLAY (close its window to finish)"
    export WINEPREFIX=$build/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    cd "$out"
    status=0
    wine "$host" --loop --playlist media/playlist.txt || status=$?
    wineserver -k >/dev/null 2>&1 || true
    exit "$status"
fi

step "no display: running tools/demo/demo.txt on a virtual screen"
# shellcheck source=tools/wine-env.sh
source tools/wine-env.sh # starts Xvfb, the Wine prefix and a wineserver; stops them on exit
mkdir -p "$out/demo"
rm -f "$out"/demo/*.bmp "$out"/demo/*.png
script=$(winepath -w "$repo/tools/demo/demo.txt")
status=0
(
    cd "$out"
    timeout 180 wine "$host" --script "$script" --playlist media/playlist.txt
) | tee "$out/demo/host.log" | sed 's/^/  /' || status=$?
wine_env_stop
[ "$status" = 0 ] || { echo "demo: the sample host failed (exit $status)" >&2; exit 1; }

# Screenshots become PNG; the plug-in's snapshots stay the BMP files it wrote.
for shot in "$out"/demo/[0-9]*.bmp; do
    [ -e "$shot" ] || continue
    /usr/bin/convert "$shot" "${shot%.bmp}.png" && rm -f "$shot"
done
step "screenshots and snapshots in $out/demo:"
ls -1 "$out"/demo/*.png "$out"/demo/*.bmp 2>/dev/null | sed 's/^/  /'
