#!/bin/sh
# with-tray.sh <test> [args]: runs a test on a virtual X display of its own
# with a system tray host (trayer). Without xvfb-run or trayer the test runs
# offscreen and skips itself.
set -u
if ! command -v xvfb-run >/dev/null 2>&1 || ! command -v trayer >/dev/null 2>&1; then
    exec "$@"
fi
exec xvfb-run -a -s "-screen 0 1280x800x24" sh -c '
    trayer --edge top --align right --widthtype pixel --width 120 --heighttype pixel --height 24 &
    host=$!
    QT_QPA_PLATFORM=xcb "$@"
    rc=$?
    kill "$host" 2>/dev/null
    wait "$host" 2>/dev/null
    exit $rc
' with-tray "$@"
