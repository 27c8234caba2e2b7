#!/usr/bin/env bash
# Makes the release package from a fresh clone of what is committed:
#   tools/package.sh [output folder]          (default out/package)
# Installs what is missing (tools/setup.sh), clones HEAD into $BUILD_ROOT/package (BUILD_ROOT
# defaults to build), builds it with the win32-release preset (the configuration the tests run,
# without the tests) and lets CPack write qarnvod-<version>-win32.zip, and the NSIS installer
# qarnvod-<version>-win32.exe where makensis is installed, into the output folder. Uncommitted
# changes are not in the package.
set -u
cd "$(dirname "${BASH_SOURCE[0]}")/.." || exit 1
repo=$(pwd)
export BUILD_ROOT=${BUILD_ROOT:-build}
output=${1:-out/package}
work=$BUILD_ROOT/package
source=$work/source
tree=$source/build/win32-release
mkdir -p "$BUILD_ROOT/logs" "$output"
output=$(cd "$output" && pwd)
log=$(cd "$BUILD_ROOT/logs" && pwd)/package.log
: >"$log"

fail() {
    echo "package: $* (log: $log)" >&2
    exit 1
}

bash tools/setup.sh || exit 1

commit=$(git rev-parse HEAD) || fail "not a git repository"
[ -z "$(git status --porcelain --untracked-files=no)" ] ||
    echo "package: uncommitted changes are left out: packing $(git log --oneline -1 HEAD)"

rm -rf "$work"
if ! { git clone --quiet --no-checkout "$repo" "$source" &&
    git -C "$source" checkout --quiet "$commit"; } >>"$log" 2>&1; then
    fail "cannot clone $repo"
fi

echo "package: building $commit with the win32-release preset"
(cd "$source" && cmake --preset win32-release && cmake --build --preset win32-release -j"$(nproc)") \
    >>"$log" 2>&1 || fail "the build failed"

(cd "$tree" && cpack -B "$output") >>"$log" 2>&1 || fail "CPack failed"
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$tree/CPackConfig.cmake")
zip=$output/qarnvod-$version-win32.zip
[ -f "$zip" ] || fail "CPack wrote no $zip"
# Microsoft's import library needs llvm-dlltool: a package without it is incomplete.
cmake -E tar tf "$zip" | grep -q "/lib/qarnvod.lib$" || fail "$zip has no lib/qarnvod.lib"
rm -rf "$output/_CPack_Packages"
echo "package: written:"
for file in "$output"/qarnvod-"$version"-win32.*; do
    echo "  $file ($(stat -c %s "$file") bytes)"
done
