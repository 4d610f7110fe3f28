#!/bin/sh
# Runs a test program on X11 under Xvfb with the openbox window manager, which frames and places
# windows as a desktop does; frame sizes exist only there. Exits 77 (skipped) when either is
# missing. Usage: with_window_manager.sh PROGRAM [ARGS...]
for tool in xvfb-run openbox; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed"; exit 77; }
done
exec xvfb-run -a -s "-screen 0 1280x1024x24" sh -c '
    ready=$(mktemp -u)
    openbox --sm-disable --startup "touch $ready" >/dev/null 2>&1 &
    wm=$!
    # Windows mapped before the window manager has taken the screen stay unframed.
    tries=0
    until [ -e "$ready" ]; do
        tries=$((tries + 1))
        [ "$tries" -le 200 ] || { echo "openbox did not start"; kill $wm; exit 1; }
        sleep 0.05
    done
    rm -f "$ready"
    QT_QPA_PLATFORM=xcb "$@"
    status=$?
    kill $wm
    exit $status' sh "$@"
