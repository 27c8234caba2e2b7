#!/usr/bin/env bash
# Quick checks of the tracked sources, before anything is built (CI runs them first):
#   - every C and C++ file is formatted as .clang-format says (clang-format --dry-run -Werror);
#   - every shell script passes shellcheck.
# Prints what is wrong and how to mend it; exits non-zero when something is.
set -u
cd "$(dirname "${BASH_SOURCE[0]}")/.." || exit 1

for tool in clang-format shellcheck git; do
    command -v "$tool" >/dev/null ||
        { echo "check: failed: $tool is missing (tools/setup.sh installs it)"; exit 1; }
done

status=0

mapfile -t sources < <(git ls-files -- '*.c' '*.cpp' '*.h' '*.h.in')
if ! report=$(clang-format --dry-run -Werror "${sources[@]}" 2>&1); then
    mapfile -t unformatted < <(grep -oE '^[^: ]+\.(c|cpp|h|h\.in):[0-9]+' <<<"$report" |
        sed -E 's/:[0-9]+$//' | sort -u)
    echo "check: formatting failed in ${#unformatted[@]} file(s); mend with clang-format -i:"
    printf '  %s\n' "${unformatted[@]}"
    status=1
fi

# Scripts: *.sh and any other tracked file that starts with a shell's #! line.
scripts=()
while IFS= read -r file; do
    case $file in
    *.sh) scripts+=("$file") ;;
    *) head -n 1 "$file" 2>/dev/null | grep -qE '^#!.*\b(ba)?sh\b' && scripts+=("$file") ;;
    esac
done < <(git ls-files)
if ! report=$(shellcheck "${scripts[@]}" 2>&1); then
    echo "check: shellcheck failed:"
    echo "$report"
    status=1
fi

[ "$status" = 0 ] && echo "check: ${#sources[@]} sources formatted, ${#scripts[@]} scripts clean"
exit "$status"
