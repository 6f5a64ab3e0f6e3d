#!/bin/sh
# with-tray.sh <test> [args]: runs a test on a virtual X display of its own
# with a system tray host (trayer). Without xvfb-run, the xauth it needs or
# trayer the test runs offscreen, where it finds no tray and says what is
# missing: a skip, or a failure under CI=true.
set -u
for program in xvfb-run xauth trayer; do
    command -v "$program" >/dev/null 2>&1 || exec "$@"
done
exec xvfb-run -a -s "-screen 0 1280x800x24" sh -c '
    trayer --edge top --align right --widthtype pixel --width 120 --heighttype pixel --height 24 &
    host=$!
    QT_QPA_PLATFORM=xcb "$@"
    rc=$?
    kill "$host" 2>/dev/null
    wait "$host" 2>/dev/null
    exit $rc
' with-tray "$@"
