#!/usr/bin/env bash
# screenshot.sh PROGRAM OUT.png: runs PROGRAM under a private Xvfb display, waits for its main
# window, saves a screenshot of the screen to OUT.png and ends the program. When the start-up
# message box comes up first, it is saved to OUT-message.png and answered.
set -euo pipefail
program="$1"
out="$2"
. "$(dirname "$0")/xvfb-session.sh"

xvfb_start
"$program" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; xvfb_stop' EXIT

for _ in $(seq 1 200); do
  if xdotool search --onlyvisible --name '^ozKALDRA$' >/dev/null 2>&1; then
    sleep 0.5
    import -display "$DISPLAY" -window root "${out%.png}-message.png"
    echo "the program showed a message box: ${out%.png}-message.png" >&2
    break
  fi
  if xdotool search --onlyvisible --name 'Orvi Version' >/dev/null 2>&1; then
    break
  fi
  sleep 0.1
done
xvfb_open_main_window 30 >/dev/null
sleep 1
import -display "$DISPLAY" -window root "$out"
