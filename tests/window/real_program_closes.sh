#!/usr/bin/env bash
# The real program runs on while the user does anything but close it, and closing its window
# by the window manager's close key ends it with status 0.
set -euo pipefail
program="$1"
. "$TOOLS_DIR/xvfb-session.sh"
xvfb_start
workdir=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; xvfb_stop; rm -rf "$workdir"' EXIT

cd "$workdir"
"$program" &
pid=$!
# No resource database lies beside a test build's program: the start-up message box comes
# first and is answered.
window=$(xvfb_open_main_window 30)
sleep 0.5

# Clicking the workspace, typing and resizing the window run nothing.
xdotool windowactivate --sync "$window" 2>/dev/null || true
xdotool mousemove --window "$window" 400 300 click 1
xdotool key --clearmodifiers a Escape
xdotool windowsize "$window" 700 500
sleep 0.5
kill -0 "$pid" || { echo "the program ended on its own"; exit 1; }

xdotool windowactivate --sync "$window" 2>/dev/null || true
xdotool key --clearmodifiers alt+F4
xvfb_wait_exit "$pid" 10 || { echo "the program still runs after its window was closed"; exit 1; }
status=$XVFB_EXIT_STATUS
[ "$status" -eq 0 ] || { echo "exit status $status"; exit 1; }
[ ! -e "$workdir/pictemp" ] || { echo "pictemp left behind"; exit 1; }
echo "closed with status 0"
