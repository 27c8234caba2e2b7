# Source this file: it starts what the Windows tests need and stops it again when the shell exits.
#   - one Xvfb at 1280x1024x24, on $QARNVOD_DISPLAY (e.g. :71) or on a free display;
#   - the Wine prefix <build root>/wineprefix (BUILD_ROOT, default build), made once and reused;
#   - one persistent wineserver and a desktop kept open (tools/wine-desktop-holder.c), so each
#     test program starts in a fraction of a second.
# Exports DISPLAY, WINEPREFIX, WINEDEBUG=-all and HOME (a folder of the build root with a null
# sound device, which keeps Wine away from the real home too). wine_env_stop undoes it all.

_wine_env_repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
_wine_env_root=${BUILD_ROOT:-build}
case $_wine_env_root in
/*) ;;
*) _wine_env_root=$_wine_env_repo/$_wine_env_root ;;
esac
mkdir -p "$_wine_env_root"

_wine_env_xvfb_pid=
_wine_env_saved_home=$HOME
_wine_env_saved_display=${DISPLAY-}

_wine_env_fail() {
    echo "wine-env: $*" >&2
    return 1
}

# Starts Xvfb and sets DISPLAY.
_wine_env_start_xvfb() {
    local log=$_wine_env_root/xvfb.log
    if [ -n "${QARNVOD_DISPLAY:-}" ]; then
        local n=${QARNVOD_DISPLAY#:}
        if [ -e "/tmp/.X11-unix/X$n" ] && [ -e "/tmp/.X$n-lock" ] &&
            kill -0 "$(tr -d ' ' <"/tmp/.X$n-lock")" 2>/dev/null; then
            export DISPLAY=:$n # already served: use it, leave it running
            return 0
        fi
        Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >"$log" 2>&1 &
        _wine_env_xvfb_pid=$!
        export DISPLAY=:$n
        local i
        for i in $(seq 100); do
            [ -e "/tmp/.X11-unix/X$n" ] && return 0
            kill -0 "$_wine_env_xvfb_pid" 2>/dev/null || break
            sleep 0.05
        done
        _wine_env_fail "Xvfb did not start on :$n (see $log)"
        return 1
    fi
    # Let Xvfb pick a free display and tell us which.
    local fdfile
    fdfile=$(mktemp)
    Xvfb -displayfd 9 -screen 0 1280x1024x24 -nolisten tcp 9>"$fdfile" >"$log" 2>&1 &
    _wine_env_xvfb_pid=$!
    local i
    for i in $(seq 100); do
        if [ -s "$fdfile" ]; then
            export DISPLAY=:$(tr -d '\n ' <"$fdfile")
            rm -f "$fdfile"
            return 0
        fi
        kill -0 "$_wine_env_xvfb_pid" 2>/dev/null || break
        sleep 0.05
    done
    rm -f "$fdfile"
    _wine_env_fail "Xvfb did not start (see $log)"
}

# Makes the prefix once: Wine's own set-up, no window manager waits, no crash dialog.
_wine_env_prepare_prefix() {
    local ready=$WINEPREFIX/.qarnvod-ready
    [ -e "$ready" ] && return 0
    echo "wine-env: creating the Wine prefix $WINEPREFIX (once)"
    {
        wineboot -i &&
            wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f &&
            wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f &&
            wineserver -w
    } >"$_wine_env_root/wineprefix.log" 2>&1 ||
        { _wine_env_fail "could not create the prefix (see $_wine_env_root/wineprefix.log)"; return 1; }
    touch "$ready"
}

# Keeps the desktop open between test programs (see tools/wine-desktop-holder.c).
_wine_env_hold_desktop() {
    local source=$_wine_env_repo/tools/wine-desktop-holder.c
    local exe=$_wine_env_root/wine-desktop-holder.exe
    if [ ! -e "$exe" ] || [ "$source" -nt "$exe" ]; then
        i686-w64-mingw32-gcc -O2 -mwindows -o "$exe" "$source" >/dev/null 2>&1 ||
            { echo "wine-env: could not build $exe; test programs will start slower" >&2; return 0; }
    fi
    wine "$exe" </dev/null >/dev/null 2>&1 &
}

wine_env_stop() {
    if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
        wineserver -k >/dev/null 2>&1 || true
    fi
    if [ -n "$_wine_env_xvfb_pid" ]; then
        kill "$_wine_env_xvfb_pid" 2>/dev/null || true
        wait "$_wine_env_xvfb_pid" 2>/dev/null || true
        _wine_env_xvfb_pid=
    fi
    export HOME=$_wine_env_saved_home
    if [ -n "$_wine_env_saved_display" ]; then
        export DISPLAY=$_wine_env_saved_display
    else
        unset DISPLAY
    fi
}

wine_env_start() {
    export WINEPREFIX=$_wine_env_root/wineprefix
    export WINEDEBUG=-all
    # No Mono or Gecko prompts: nothing here needs them.
    export WINEDLLOVERRIDES="mscoree,mshtml="
    local home=$_wine_env_root/winehome
    mkdir -p "$home"
    printf 'pcm.!default { type null }\nctl.!default { type hw card 0 }\n' >"$home/.asoundrc"
    export HOME=$home
    _wine_env_start_xvfb || { wine_env_stop; return 1; }
    _wine_env_prepare_prefix || { wine_env_stop; return 1; }
    wineserver -p >/dev/null 2>&1 || { wine_env_stop; _wine_env_fail "wineserver did not start"; return 1; }
    # Start Wine's background services now, detached from our output: started by the first test
    # program instead, they would inherit its output pipe and keep a reader such as CTest waiting
    # until the end.
    wineboot </dev/null >/dev/null 2>&1 || true
    _wine_env_hold_desktop
    trap wine_env_stop EXIT
}

wine_env_start
