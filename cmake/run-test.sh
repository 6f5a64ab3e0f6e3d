#!/bin/sh
# Runs one test headless, with HOME, settings and runtime folders of its own,
# so that no test reads or writes the user's settings.
set -u
tmp=$(mktemp -d "${TMPDIR:-/tmp}/vztest.XXXXXX") || exit 1
trap 'rm -rf "$tmp"' EXIT INT TERM
mkdir -p "$tmp/home" "$tmp/config" "$tmp/runtime" "$tmp/tmp"
chmod 700 "$tmp/runtime"
here=$(cd "$(dirname "$0")" && pwd)
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" XDG_RUNTIME_DIR="$tmp/runtime"
export VZ_TEST_TMP="$tmp/tmp"
export QT_QPA_PLATFORM=offscreen
# Allocation stacks are kept three frames deep: the leak suppressions below
# match any frame of a stack, and every test function runs beneath QtCore's
# method invocation, so deeper stacks would hide our own leaks behind Qt's.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:malloc_context_size=3}"
export LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$here/ubsan.supp"
"$@"
