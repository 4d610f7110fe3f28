#!/bin/sh
# Runs the program in the given environment changes and expects one line naming xvfb-run and a
# failing exit status, as on a machine without a usable display.
# Usage: no_display_check.sh PROGRAM [env arguments...]
program=$1
shift
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" "$program" 2>&1)
status=$?
printf '%s\n' "$out"
[ "$status" -ne 0 ] || { echo "exit status 0"; exit 1; }
[ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ] || { echo "more than one line"; exit 1; }
printf '%s' "$out" | grep -q "xvfb-run $program" || { echo "no xvfb-run hint"; exit 1; }
