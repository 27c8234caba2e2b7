#!/usr/bin/env bash
# Installs what building and testing need on a fresh Debian 12 (run as root). Does nothing when
# everything is there already.
set -euo pipefail

packages=(g++-mingw-w64-i686 wine wine32:i386 wine64 xvfb xauth cmake googletest
          libbenchmark-dev libgtest-dev x11-apps imagemagick clang lld llvm libclang-rt-14-dev
          locales fonts-wqy-microhei clang-format shellcheck)

need_i386=0
dpkg --print-foreign-architectures | grep -qx i386 || need_i386=1

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
        missing+=("$p")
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
{
    [ "$need_i386" = 1 ] && dpkg --add-architecture i386
    apt-get update -qq
    [ "${#missing[@]}" = 0 ] ||
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
} >"$log" 2>&1 || {
    echo "setup: installation failed:" >&2
    tail -n 30 "$log" >&2
    exit 1
}
