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
# Environment: BUILD_ROOT (default build) holds win32/, native/ and demo-wine/ (the demo's own
# Wine prefix and locale, apart from the tests' prefix); OUT_DIR (default out) receives media/
# (with a DVD-Video disc in media/dvd: its VIDEO_TS folder disc/ and its image disc.iso) and
# demo/; QARNVOD_DISPLAY picks the virtual display (e.g. :71).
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
step "authoring the DVD-Video disc in $out/media/dvd (ffmpeg, spumux, dvdauthor, genisoimage)"
run_logged bash tools/dvd-disc.sh "$out/media/dvd"

host=$build/win32/bin/qarnvod-host.exe

# The plug-in's texts are Chinese in code page 936, so the host runs in a Chinese locale: Wine
# takes the ANSI code page from LC_CTYPE. The locale is compiled into the build root (LOCPATH),
# which needs neither root nor a change to the system's locales. The demo keeps its own Wine
# prefix, made in that locale, so the tests' prefix stays as it is.
demo_wine=$build/demo-wine
use_chinese_locale() {
    local locales=$demo_wine/locale
    if [ ! -e "$locales/zh_CN.UTF-8/LC_CTYPE" ]; then
        step "compiling the locale zh_CN.UTF-8 into $locales (once)"
        mkdir -p "$locales"
        run_logged localedef -i zh_CN -f UTF-8 "$locales/zh_CN.UTF-8"
    fi
    export LOCPATH=$locales LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
}

display_reachable() {
    [ -n "${DISPLAY:-}" ] && xwd -root -silent -display "$DISPLAY" >/dev/null 2>&1
}

if display_reachable; then
    step "opening the sample host on $DISPLAY (close its window to finish)"
    use_chinese_locale
    export WINEPREFIX=$demo_wine/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    cd "$out"
    status=0
    wine "$host" --loop --playlist media/playlist.txt || status=$?
    wineserver -k >/dev/null 2>&1 || true
    exit "$status"
fi

step "no display: running tools/demo/demo.txt on a virtual screen"
use_chinese_locale
# shellcheck source=tools/wine-env.sh
BUILD_ROOT=$demo_wine source tools/wine-env.sh || # Xvfb, the prefix, a wineserver; stopped on exit
    { echo "demo: the virtual screen did not start" >&2; exit 1; }
mkdir -p "$out/demo"
rm -f "$out"/demo/*.bmp "$out"/demo/*.png
script=$(winepath -w "$repo/tools/demo/demo.txt")
status=0
(
    cd "$out"
    timeout 180 wine "$host" --script "$script" --playlist media/playlist.txt
) | tee "$out/demo/host.log" | sed 's/^/  /' || status=$?
[ "$status" = 0 ] || { wine_env_stop; echo "demo: the sample host failed (exit $status)" >&2; exit 1; }

# The same host from a folder of its own, whose Tamsic.ini names the demo's VOD server (nginx
# on a free loopback port, serving the media folder; stopped again on every way out), on a
# request and a URL that the server serves.
step "playing from the VOD server (tools/vod-server.sh) with tools/demo/vod.txt"
vod_bin=$build/demo-vod-bin
mkdir -p "$vod_bin"
cp -f "$build"/win32/bin/qarnvod-host.exe "$build"/win32/bin/*.dll "$vod_bin"/
if ! base=$(bash tools/vod-server.sh start "$out/media"); then
    wine_env_stop
    echo "demo: the VOD server did not start" >&2
    exit 1
fi
trap 'bash tools/vod-server.sh stop "$out/media"; wine_env_stop' EXIT
printf '[vod]\r\nserver=%s\r\n' "$base" >"$vod_bin/Tamsic.ini"
printf 'vod/get?id=9&path=bars-720x576.mp4&u=3\r\n%sbars-320x240.mpg\r\n' "$base" \
    >"$out/media/playlist-vod.txt"
vod_script=$(winepath -w "$repo/tools/demo/vod.txt")
(
    cd "$out"
    timeout 60 wine "$vod_bin/qarnvod-host.exe" --script "$vod_script" \
        --playlist media/playlist-vod.txt
) | tee "$out/demo/host-vod.log" | sed 's/^/  /' || status=$?
wine_env_stop
[ "$status" = 0 ] || { echo "demo: the sample host failed on the server (exit $status)" >&2; exit 1; }

# Screenshots become PNG; the plug-in's snapshots stay the BMP files it wrote.
for shot in "$out"/demo/[0-9]*.bmp; do
    [ -e "$shot" ] || continue
    /usr/bin/convert "$shot" "${shot%.bmp}.png" && rm -f "$shot"
done
step "screenshots and snapshots in $out/demo:"
for file in "$out"/demo/*.png "$out"/demo/*.bmp; do
    [ -e "$file" ] && echo "  $file"
done
