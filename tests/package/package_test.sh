#!/usr/bin/env bash
# The package as an integrator gets it. One step per CTest test (tests/package/CMakeLists.txt
# sets the tools and folders in the environment):
#   unpack      CPack makes the ZIP from the tree; unpacked into $PACKAGE_WORK/unpacked, it holds
#               exactly the files of the layout, binaries stripped, one version everywhere
#   mingw-host  minimal_host.cpp, built with mingw against the unpacked header and
#               libqarnvod.dll.a alone, plays a clip with the unpacked DLLs under Wine
#   msvc-host   msvc_host.c, built for the MSVC ABI and linked by lld-link against qarnvod.lib,
#               calls the plug-in under Wine; built for 64-bit Windows it stops at the header
#   readme-host the host program of the unpacked README, built as it stands with warnings as
#               errors, plays a clip until close_when_playing has seen it and closes its window
#   subfolder   subfolder_host.cpp, in a folder of its own, loads the unpacked bin/qarnvod.dll
#               with LOAD_WITH_ALTERED_SEARCH_PATH and starts and tears down the player
#   about       the unpacked sample host's About text names this release
set -u
step=${1:-}
work=$PACKAGE_WORK
unpacked=$work/unpacked
zip_name=qarnvod-$PACKAGE_VERSION-win32
top=$unpacked/$zip_name

fail() {
    echo "package test: $*"
    exit 1
}

# Wine sees the Unix root as drive Z:.
windows_path() {
    local path=$1
    echo "Z:${path//\//\\}"
}

unpack() {
    rm -rf "$work"
    mkdir -p "$work"
    "$CPACK" -G ZIP --config "$BUILD_DIR/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
        { cat "$work/cpack.log"; fail "CPack failed"; }
    [ -f "$work/$zip_name.zip" ] || fail "no $zip_name.zip; CPack made: $(ls "$work")"
    mkdir -p "$unpacked"
    (cd "$unpacked" && cmake -E tar xf "$work/$zip_name.zip") || fail "cannot unpack the ZIP"
    [ -d "$top" ] || fail "the ZIP has no top folder $zip_name"
    echo "unpacked $zip_name.zip ($(stat -c %s "$work/$zip_name.zip") bytes)"
    check_layout
}

check_layout() {
    local expected actual
    expected=$(sort <<'LIST'
bin/Brastel.dll
bin/Nuvaro.dll
bin/Tamsic.dll
bin/Tresk.dll
bin/Velunor.dll
bin/qarnvod-host.exe
bin/qarnvod.dll
include/qarnvod.h
lib/libqarnvod.dll.a
lib/qarnvod.def
lib/qarnvod.lib
share/doc/qarnvod/CHANGELOG.md
share/doc/qarnvod/README.md
share/doc/qarnvod/docs/host-context-menu.png
share/doc/qarnvod/docs/host-dvd-subtitles.png
share/doc/qarnvod/docs/host-dvd-title-menu.png
share/doc/qarnvod/docs/host-full-screen.png
share/doc/qarnvod/docs/host-hls.png
share/doc/qarnvod/docs/host-playing.png
share/doc/qarnvod/docs/host-vod-request.png
share/doc/qarnvod/docs/integration.md
LIST
)
    actual=$(cd "$top" && find . -type f | sed 's|^\./||' | sort)
    if [ "$actual" != "$expected" ]; then
        diff <(echo "$expected") <(echo "$actual") | sed 's/^/  /'
        fail "the package's files differ from the layout (< missing, > unexpected)"
    fi
    local binary
    for binary in "$top"/bin/*; do
        if "$OBJDUMP" -h "$binary" | grep -q '\.debug_'; then
            fail "$(basename "$binary") is not stripped"
        fi
    done
    grep -qx "#define QARNVOD_VERSION \"$PACKAGE_VERSION\"" "$top/include/qarnvod.h" ||
        fail "qarnvod.h does not say QARNVOD_VERSION \"$PACKAGE_VERSION\""
    local release
    release=$(grep -m 1 -E '^## ' "$top/share/doc/qarnvod/CHANGELOG.md")
    [ "$release" = "## $PACKAGE_VERSION" ] ||
        fail "CHANGELOG.md starts with \"$release\", not this release ($PACKAGE_VERSION)"
    echo "layout: $(wc -l <<<"$actual") files as expected, binaries stripped, version $PACKAGE_VERSION"
}

mingw_host() {
    local exe=$top/bin/minimal_host.exe clip=$work/clip.avi
    "$MINGW_CXX" -std=c++17 -O2 -Wall -Wextra -Werror -I"$top/include" "$SOURCE_DIR/minimal_host.cpp" \
        -L"$top/lib" -lqarnvod -lgdi32 -luser32 -static -o "$exe" ||
        fail "minimal_host.cpp does not build against the unpacked package"
    "$WINE_RUN" "$WRITE_CLIP" "$(windows_path "$clip")" || fail "cannot write the clip"
    "$WINE_RUN" "$exe" "$(windows_path "$clip")" || fail "minimal_host failed (exit $?)"
}

msvc_host() {
    local build=$work/msvc exe=$top/bin/msvc_host.exe
    mkdir -p "$build"
    printf 'LIBRARY kernel32.dll\nEXPORTS\n    ExitProcess@4\n' >"$build/kernel32.def"
    "$DLLTOOL" -m i386 -k -d "$build/kernel32.def" -l "$build/kernel32.lib" ||
        fail "cannot make kernel32.lib"
    "$CLANG" --target=i686-pc-windows-msvc -ffreestanding -fno-stack-protector -O2 -Wall -Wextra \
        -Werror -I"$top/include" -c "$SOURCE_DIR/msvc_host.c" -o "$build/msvc_host.obj" ||
        fail "msvc_host.c does not compile for the MSVC ABI against the unpacked header"
    "$LLD_LINK" /nologo /entry:start /subsystem:console /nodefaultlib /machine:x86 \
        "$build/msvc_host.obj" "$top/lib/qarnvod.lib" "$build/kernel32.lib" /out:"$exe" ||
        fail "lld-link cannot link against qarnvod.lib"
    "$WINE_RUN" "$exe"
    local status=$?
    [ "$status" = 0 ] || fail "msvc_host exited with $status (1: a call gave the wrong result)"
    echo "msvc_host: linked against qarnvod.lib, both calls as documented"
    local errors
    if errors=$("$CLANG" --target=x86_64-pc-windows-msvc -ffreestanding -fsyntax-only \
        -I"$top/include" "$SOURCE_DIR/msvc_host.c" 2>&1); then
        fail "a 64-bit build of msvc_host.c compiles: qarnvod.h should stop it"
    fi
    grep -q "qarnvod.dll is a 32-bit library" <<<"$errors" ||
        fail "a 64-bit build fails, but not at qarnvod.h's #error: $errors"
    echo "msvc_host: a 64-bit build stops at qarnvod.h's #error"
}

readme_host() {
    local readme=$top/share/doc/qarnvod/README.md source=$work/readme_host.cpp
    local exe=$top/bin/readme_host.exe clip=$work/readme-clip.avi
    # The first C++ block after the heading "Using qarnvod.dll from your host".
    awk '/^## Using qarnvod.dll from your host/ { section = 1 }
         section && /^```cpp$/ { inside = 1; next }
         inside && /^```$/ { exit }
         inside { print }' "$readme" >"$source"
    [ -s "$source" ] || fail "no C++ block under \"Using qarnvod.dll from your host\" in README.md"
    "$MINGW_CXX" -std=c++17 -O2 -Wall -Wextra -Werror -I"$top/include" "$source" -mwindows \
        -static -o "$exe" || fail "the README's host does not build as it stands"
    "$WINE_RUN" "$WRITE_CLIP" "$(windows_path "$clip")" || fail "cannot write the clip"
    timeout 60 "$WINE_RUN" "$exe" "$(windows_path "$clip")" &
    local host=$!
    "$WINE_RUN" "$CLOSE_WHEN_PLAYING" QarnvodMinimalHost
    local closer=$?
    wait "$host"
    local status=$?
    [ "$closer" = 0 ] || fail "the README's host did not show the clip and close"
    [ "$status" = 0 ] || fail "the README's host exited with $status"
    echo "readme host: built from the README, played the clip, closed and exited 0"
}

subfolder() {
    local app=$work/app
    mkdir -p "$app"
    "$MINGW_CXX" -std=c++17 -O2 -Wall -Wextra -Werror -I"$top/include" \
        "$SOURCE_DIR/subfolder_host.cpp" -static -o "$app/subfolder_host.exe" ||
        fail "subfolder_host.cpp does not build against the unpacked header"
    "$WINE_RUN" "$app/subfolder_host.exe" "$(windows_path "$top/bin/qarnvod.dll")" ||
        fail "the plug-in did not load and start from a folder of its own"
}

about() {
    local script=$work/about.txt output
    printf 'about\nquit\n' >"$script"
    output=$("$WINE_RUN" "$top/bin/qarnvod-host.exe" --script "$(windows_path "$script")" 2>&1)
    echo "$output"
    grep -q "^about: qarnvod sample host $PACKAGE_VERSION; qarnvod.dll $PACKAGE_VERSION.0" <<<"$output" ||
        fail "the About text does not name release $PACKAGE_VERSION for the host and the DLL"
}

case $step in
unpack) unpack ;;
mingw-host) mingw_host ;;
msvc-host) msvc_host ;;
readme-host) readme_host ;;
subfolder) subfolder ;;
about) about ;;
*) fail "unknown step '$step'" ;;
esac
