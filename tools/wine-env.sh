# shellcheck shell=bash
# Source this file: it starts what the Windows programs need and stops it again when the shell
# exits.
#   source tools/wine-env.sh [SLOTS]
# Under the build root (BUILD_ROOT, default build):
#   - wineprefix/: the prepared Wine prefix, made once (Wine's own set-up, no window manager
#     waits, no crash dialog). Nothing runs in it: the slots get copies.
#   - wine-slots/s0 .. s<SLOTS-1>/ (one slot unless told): each an isolated Windows session with
#     its own Xvfb screen (1280x1024x24), its own copy of the prepared prefix (prefix/), a HOME
#     with a null sound device (home/), a persistent wineserver and a desktop kept open
#     (tools/wine-desktop-holder.c), so programs in different slots never share a screen, a
#     clipboard or the focus, and each starts in a fraction of a second. Slot s0 uses
#     $QARNVOD_DISPLAY (e.g. :71) when it is set, and leaves an X server already there running.
#   - wine-slots/<slot>/env: the slot's DISPLAY, WINEPREFIX and HOME, as tools/wine-run.sh sets
#     them for a test that CTest gave that slot.
#   - wine-slots/resources.json: the slots as a CTest resource spec file (resource type "wine").
# Exports slot s0's DISPLAY, WINEPREFIX and HOME, WINEDEBUG=-all, WINEDLLOVERRIDES and
# QARNVOD_WINE_SLOTS_DIR. wine_env_stop undoes it all. One run at a time per build root: a second
# one waits for the first.

_wine_env_repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
_wine_env_root=${BUILD_ROOT:-build}
case $_wine_env_root in
/*) ;;
*) _wine_env_root=$_wine_env_repo/$_wine_env_root ;;
esac
mkdir -p "$_wine_env_root"

_wine_env_template=$_wine_env_root/wineprefix
_wine_env_slots_dir=$_wine_env_root/wine-slots
_wine_env_slots=()
_wine_env_xvfb_pids=()
_wine_env_display=
_wine_env_lock_fd=
_wine_env_saved_home=$HOME
_wine_env_saved_display=${DISPLAY-}

_wine_env_fail() {
    echo "wine-env: $*" >&2
    return 1
}

# Holds the build root's Wine lock for this shell. The lock's descriptor is closed for every
# program started here, so a server left over from a killed run cannot keep holding it.
_wine_env_lock() {
    exec {_wine_env_lock_fd}>"$_wine_env_root/wine-env.lock"
    if ! flock -n "$_wine_env_lock_fd"; then
        echo "wine-env: another run uses $_wine_env_root; waiting for it"
        flock -w 1800 "$_wine_env_lock_fd" || { _wine_env_fail "gave up waiting"; return 1; }
    fi
}

_wine_env_unlock() {
    if [ -n "$_wine_env_lock_fd" ]; then
        exec {_wine_env_lock_fd}>&-
        _wine_env_lock_fd=
    fi
}

# Makes the prepared prefix once; again when Wine itself changed (a prefix of another Wine
# version is updated on its first use, in every copy).
_wine_env_prepare_template() {
    local ready=$_wine_env_template/.qarnvod-ready
    local version
    version=$(wine --version 2>/dev/null)
    [ -e "$ready" ] && [ "$(cat "$ready")" = "$version" ] && return 0
    echo "wine-env: creating the Wine prefix $_wine_env_template (once)"
    rm -rf "$_wine_env_template"
    # shellcheck disable=SC2030 # the prefix is made in a subshell of its own
    (
        export WINEPREFIX=$_wine_env_template HOME=$_wine_env_root/wine-slots/template-home
        mkdir -p "$HOME"
        wineboot -i &&
            wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f &&
            wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f &&
            wineserver -w
    ) {_wine_env_lock_fd}>&- </dev/null >"$_wine_env_root/wineprefix.log" 2>&1 ||
        { _wine_env_fail "could not create the prefix (see $_wine_env_root/wineprefix.log)"; return 1; }
    echo "$version" >"$ready"
}

# Copies the prepared prefix into a slot. The large files that nothing writes (programs,
# libraries, code pages) are hard links; everything else is a copy of its own, above all the
# registry files, which wineserver rewrites in place when they have more than one link.
_wine_env_copy_template() {
    local dest=$1
    rm -rf "$dest" "$dest.new"
    cp -al "$_wine_env_template" "$dest.new" || return 1
    (
        cd "$_wine_env_template" &&
            find . -type f ! \( -iname '*.dll' -o -iname '*.exe' -o -iname '*.nls' -o \
                -iname '*.drv' -o -iname '*.sys' -o -iname '*.vxd' -o -iname '*.ocx' -o \
                -iname '*.cpl' -o -iname '*.acm' -o -iname '*.tlb' -o -iname '*.com' -o \
                -iname '*.ax' -o -iname '*.ds' -o -iname '*.mod' -o -iname '*.msstyles' -o \
                -iname '*.icm' \) -print0 |
            xargs -0 -r cp -a --parents --remove-destination -t "$dest.new"
    ) || return 1
    mv "$dest.new" "$dest"
}

# Starts an Xvfb for a slot without waiting for it. Slot s0 takes $QARNVOD_DISPLAY and leaves
# an X server already serving it alone.
_wine_env_launch_xvfb() {
    local slot=$1 dir=$_wine_env_slots_dir/$1
    : >"$dir/display"
    if [ "$slot" = s0 ] && [ -n "${QARNVOD_DISPLAY:-}" ]; then
        local n=${QARNVOD_DISPLAY#:}
        echo "$n" >"$dir/display"
        if [ -e "/tmp/.X11-unix/X$n" ] && [ -e "/tmp/.X$n-lock" ] &&
            kill -0 "$(tr -d ' ' <"/tmp/.X$n-lock")" 2>/dev/null; then
            return 0
        fi
        Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp {_wine_env_lock_fd}>&- \
            >"$dir/xvfb.log" 2>&1 &
    else
        # Xvfb picks a free display and writes its number.
        Xvfb -displayfd 9 -screen 0 1280x1024x24 -nolisten tcp 9>"$dir/display" \
            {_wine_env_lock_fd}>&- >"$dir/xvfb.log" 2>&1 &
    fi
    _wine_env_xvfb_pids+=($!)
}

# Waits until a slot's Xvfb serves its display and sets _wine_env_display (":N").
_wine_env_await_xvfb() {
    local dir=$_wine_env_slots_dir/$1 i n
    for i in $(seq 200); do
        n=$(tr -d '\n ' <"$dir/display")
        if [ -n "$n" ] && [ -e "/tmp/.X11-unix/X$n" ]; then
            _wine_env_display=:$n
            return 0
        fi
        sleep 0.05
    done
    _wine_env_fail "Xvfb did not start for slot $1 (see $dir/xvfb.log)"
}

# Brings up one slot whose Xvfb runs: the prefix copy (made once), the slot's own wineserver,
# Wine's background services and the desktop holder. Runs in a subshell of its own.
_wine_env_start_session() {
    local slot=$1 display=$2 dir=$_wine_env_slots_dir/$1
    local holder=$_wine_env_root/wine-desktop-holder.exe
    if [ ! -e "$dir/prefix/.qarnvod-ready" ] ||
        ! cmp -s "$dir/prefix/.qarnvod-ready" "$_wine_env_template/.qarnvod-ready"; then
        _wine_env_copy_template "$dir/prefix" ||
            { _wine_env_fail "could not copy the prefix into $dir"; return 1; }
    fi
    mkdir -p "$dir/home"
    printf 'pcm.!default { type null }\nctl.!default { type hw card 0 }\n' >"$dir/home/.asoundrc"
    printf 'export DISPLAY=%s WINEPREFIX=%q HOME=%q\n' "$display" "$dir/prefix" "$dir/home" \
        >"$dir/env"
    # shellcheck disable=SC2031 # this function runs in a subshell of its own
    export DISPLAY=$display WINEPREFIX=$dir/prefix HOME=$dir/home
    # A server of this prefix left by a killed run would still talk to a screen that is gone.
    wineserver -k >/dev/null 2>&1 || true
    wineserver -p >/dev/null 2>&1 || { _wine_env_fail "wineserver did not start in $slot"; return 1; }
    # Wine's background services start now, detached from our output: started by the first
    # test program instead, they would inherit its output pipe and keep a reader such as CTest
    # waiting until the end.
    wineboot </dev/null >/dev/null 2>&1 || true
    if [ -e "$holder" ]; then
        wine "$holder" </dev/null >/dev/null 2>&1 &
    fi
    return 0
}

# The desktop holder, built once per build root.
_wine_env_build_holder() {
    local source=$_wine_env_repo/tools/wine-desktop-holder.c
    local exe=$_wine_env_root/wine-desktop-holder.exe
    if [ ! -e "$exe" ] || [ "$source" -nt "$exe" ]; then
        i686-w64-mingw32-gcc -O2 -mwindows -o "$exe" "$source" >/dev/null 2>&1 ||
            echo "wine-env: could not build $exe; Windows programs will start slower" >&2
    fi
}

_wine_env_write_resource_spec() {
    local spec=$_wine_env_slots_dir/resources.json slot sep=""
    {
        printf '{\n  "version": {"major": 1, "minor": 0},\n  "local": [{"wine": ['
        for slot in "${_wine_env_slots[@]}"; do
            printf '%s\n    {"id": "%s", "slots": 1}' "$sep" "$slot"
            sep=,
        done
        printf '\n  ]}]\n}\n'
    } >"$spec"
}

wine_env_stop() {
    local slot pid stopping=()
    for slot in "${_wine_env_slots[@]}"; do
        WINEPREFIX=$_wine_env_slots_dir/$slot/prefix wineserver -k >/dev/null 2>&1 &
        stopping+=($!)
    done
    for pid in "${stopping[@]}"; do
        wait "$pid" || true # no server to stop is fine
    done
    _wine_env_slots=()
    for pid in "${_wine_env_xvfb_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    _wine_env_xvfb_pids=()
    _wine_env_unlock
    export HOME=$_wine_env_saved_home
    if [ -n "$_wine_env_saved_display" ]; then
        export DISPLAY=$_wine_env_saved_display
    else
        unset DISPLAY
    fi
    unset WINEPREFIX QARNVOD_WINE_SLOTS_DIR
}

wine_env_start() {
    local count=${1:-1}
    case $count in
    '' | *[!0-9]* | 0) _wine_env_fail "the number of slots must be a positive number, not '$count'"; return 1 ;;
    esac
    export WINEDEBUG=-all
    # No Mono or Gecko prompts: nothing here needs them.
    export WINEDLLOVERRIDES="mscoree,mshtml="
    _wine_env_lock || return 1
    _wine_env_prepare_template || { wine_env_stop; return 1; }
    _wine_env_build_holder

    local i slot pids=() displays=()
    for ((i = 0; i < count; i++)); do
        slot=s$i
        mkdir -p "$_wine_env_slots_dir/$slot"
        _wine_env_slots+=("$slot")
        _wine_env_launch_xvfb "$slot"
    done
    for slot in "${_wine_env_slots[@]}"; do
        _wine_env_await_xvfb "$slot" || { wine_env_stop; return 1; }
        displays+=("$_wine_env_display")
    done
    for ((i = 0; i < count; i++)); do
        (_wine_env_start_session "s$i" "${displays[i]}") {_wine_env_lock_fd}>&- &
        pids+=($!)
    done
    local failed=0
    for i in "${pids[@]}"; do
        wait "$i" || failed=1
    done
    [ "$failed" = 0 ] || { wine_env_stop; return 1; }
    _wine_env_write_resource_spec

    export QARNVOD_WINE_SLOTS_DIR=$_wine_env_slots_dir
    # shellcheck source=/dev/null
    source "$_wine_env_slots_dir/s0/env"
    trap wine_env_stop EXIT
}

wine_env_start "$@"
