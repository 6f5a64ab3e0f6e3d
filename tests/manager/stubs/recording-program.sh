#!/bin/sh
# Stands in for kzmake or kzlinguist in the tests: appends one record of its
# start to $STUB_LOG (program name, working folder, one line per argument),
# writes the bytes of $STUB_OUT1, after a pause those of $STUB_OUT2, then
# ends with the signal $STUB_SIGNAL or the exit code $STUB_EXIT (default 0).
# The record goes out in one write and ends with a line "end", so that a
# reader never takes a record that is still being written for a whole one.
if [ -n "$STUB_LOG" ]; then
    record="@@ $(basename "$0")
cwd $(pwd -P)
"
    for arg in "$@"; do
        record="${record}arg $arg
"
    done
    printf '%send\n' "$record" >> "$STUB_LOG"
fi
[ -n "$STUB_OUT1" ] && cat "$STUB_OUT1"
if [ -n "$STUB_OUT2" ]; then
    sleep 0.3
    cat "$STUB_OUT2"
fi
[ -n "$STUB_SIGNAL" ] && kill -s "$STUB_SIGNAL" $$
exit "${STUB_EXIT:-0}"
