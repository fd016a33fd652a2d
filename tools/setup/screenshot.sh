#!/usr/bin/env bash
# screenshot.sh PROGRAM OUT.png: runs PROGRAM under a private Xvfb display, waits for its
# window, saves a screenshot of the screen to OUT.png and ends the program.
set -euo pipefail
program="$1"
out="$2"
. "$(dirname "$0")/xvfb-session.sh"

xvfb_start
"$program" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; xvfb_stop' EXIT
xvfb_wait_window "ozKALDRA" 20
sleep 1
import -display "$DISPLAY" -window root "$out"
