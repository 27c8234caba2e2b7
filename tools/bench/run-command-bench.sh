#!/usr/bin/env bash
# Builds bin/command_bench.exe, qarnvod.dll and the stand-ins in the cross tree $BUILD_ROOT/win32
# (BUILD_ROOT defaults to build; optimised, as it ships), runs the benchmark under Wine
# (tools/wine-env.sh) and prints its figures. Arguments go to the benchmark, e.g. --only menu.
exec bash "$(dirname "${BASH_SOURCE[0]}")/run-wine-bench.sh" command_bench "$@"
