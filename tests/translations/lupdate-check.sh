#!/bin/sh
# lupdate-check.sh <source tree> <lupdate>: runs lupdate over every source
# folder of the tree (all but tests, benchmarks, examples, scripts, cmake and
# build output) and fails on any warning it gives about a source line.
set -u
top=$1
lupdate=${2:-}
case "$lupdate" in
    ""|*NOTFOUND) echo "lupdate is missing (scripts/setup installs qttools5-dev-tools)" >&2; exit 1 ;;
esac
folders=""
for dir in "$top"/*/; do
    name=$(basename "$dir")
    case "$name" in
        tests|benchmarks|examples|scripts|cmake|build*) continue ;;
    esac
    folders="$folders $dir"
done
scratch=$(mktemp -d "${TMPDIR:-/tmp}/lupdate.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
# shellcheck disable=SC2086
"$lupdate" -no-obsolete $folders -ts "$scratch/check.ts" >"$scratch/log" 2>&1
status=$?
cat "$scratch/log"
if [ $status -ne 0 ]; then
    echo "lupdate failed with status $status" >&2
    exit 1
fi
# Warnings name a file and a line: "<file>:<line>: <what>".
if grep -E '^[^ ].*:[0-9]+: ' "$scratch/log" >/dev/null; then
    echo "lupdate cannot extract every text (see the lines above)" >&2
    exit 1
fi
grep -q "Found [0-9]* source text" "$scratch/log" || { echo "lupdate found no texts" >&2; exit 1; }
exit 0
