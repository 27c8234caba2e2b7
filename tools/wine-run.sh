#!/usr/bin/env bash
# Runs a Windows program under Wine; CTest's launcher for the Windows test programs.
#   tools/wine-run.sh program.exe [arguments...]
# A test that CTest gave a slot (resource group 0 of type "wine", from the resource spec file
# tools/wine-env.sh writes) runs in that slot: its DISPLAY, WINEPREFIX and HOME come from
# $QARNVOD_WINE_SLOTS_DIR/<slot>/env. Anything else (reading a test list, a run without the
# resource spec file) runs in the environment it was started in, one program at a time, so
# that programs without slots of their own never share a screen or a clipboard.
set -u
if [ -n "${CTEST_RESOURCE_GROUP_0_WINE:-}" ]; then
    # "id:s3,slots:1"
    slot=${CTEST_RESOURCE_GROUP_0_WINE#id:}
    slot=${slot%%,*}
    env=${QARNVOD_WINE_SLOTS_DIR:-}/$slot/env
    if [ -z "${QARNVOD_WINE_SLOTS_DIR:-}" ] || [ ! -r "$env" ]; then
        echo "wine-run: no environment for slot $slot (source tools/wine-env.sh first)" >&2
        exit 1
    fi
    # shellcheck source=/dev/null
    source "$env"
    exec wine "$@"
fi
if [ -z "${WINEPREFIX:-}" ] || [ ! -d "$WINEPREFIX" ]; then
    echo "wine-run: no Wine prefix (source tools/wine-env.sh first)" >&2
    exit 1
fi
exec flock "$WINEPREFIX/.qarnvod-turns" wine "$@"
