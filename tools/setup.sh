#!/usr/bin/env bash
# Installs what building and testing need on a fresh Debian 12 (run as root). Does nothing when
# everything is there already.
set -euo pipefail

packages=(g++-mingw-w64-i686 wine wine32:i386 wine64 xvfb xauth cmake ninja-build googletest
          libbenchmark-dev libgtest-dev x11-apps imagemagick clang lld llvm libclang-rt-14-dev
          locales fonts-wqy-microhei clang-format shellcheck
          # Media Foundation under Wine decodes through GStreamer: "bad" for the MPEG program
          # stream demuxer, "libav" for H.264, AAC and MPEG-4. ffmpeg makes the test media.
          gstreamer1.0-plugins-base:i386 gstreamer1.0-plugins-good:i386
          gstreamer1.0-plugins-bad:i386 gstreamer1.0-libav:i386 ffmpeg
          # "ugly" for the ASF demuxer of WMV and WMA files.
          gstreamer1.0-plugins-ugly:i386
          # The reference of the engine's conversion benchmark (tools/bench/conversion_bench).
          libswscale-dev
          # A sound device paced like real hardware for the sound clock's test and the engine
          # benchmark: a PulseAudio null sink, its monitor recorded with parec; Xlib for the
          # benchmark's probe of the screen.
          pulseaudio pulseaudio-utils libx11-dev
          # DVD-Video discs for the navigator's tests: authored (dvdauthor, with its spumux for
          # subtitles), packed into an image (genisoimage) and listed by an independent reader
          # (lsdvd).
          dvdauthor genisoimage lsdvd
          # The VOD server of the tests and the demo (tools/vod-server.sh) and its test CA.
          nginx-light openssl)

need_i386=0
dpkg --print-foreign-architectures | grep -qx i386 || need_i386=1

# One query for all: the common case is that everything is there.
# Names as they are asked for: "name" for this machine's architecture (or all), "name:i386".
installed=$(dpkg-query -W -f='${Package} ${Architecture} ${Status}\n' "${packages[@]}" 2>/dev/null |
    awk -v native="$(dpkg --print-architecture)" '/ install ok installed$/ {
        print $1 ":" $2
        if ($2 == native || $2 == "all") print $1
    }' || true)
missing=()
for p in "${packages[@]}"; do
    grep -qxF "$p" <<<"$installed" || missing+=("$p")
done

if [ "$need_i386" = 0 ] && [ "${#missing[@]}" = 0 ]; then
    echo "setup: all packages present"
    exit 0
fi
if [ "$(id -u)" != 0 ]; then
    echo "setup: missing ${missing[*]:-the i386 architecture}; run tools/setup.sh as root" >&2
    exit 1
fi

what="${missing[*]:-}"
[ "$need_i386" = 1 ] && what="i386 architecture${what:+, }$what"
echo "setup: installing $what"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# Other set-ups may run beside this one: wait for apt's locks instead of failing on them.
wait_for_lock=(-o DPkg::Lock::Timeout=600)
{
    [ "$need_i386" = 1 ] && dpkg --add-architecture i386
    apt-get "${wait_for_lock[@]}" update -qq
    [ "${#missing[@]}" = 0 ] ||
        DEBIAN_FRONTEND=noninteractive apt-get "${wait_for_lock[@]}" install -y -qq "${missing[@]}"
} >"$log" 2>&1 || {
    echo "setup: installation failed:" >&2
    tail -n 30 "$log" >&2
    exit 1
}
