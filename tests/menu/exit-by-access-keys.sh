#!/usr/bin/env bash
# Starts the real program on a private X display, opens the File menu with Alt+F, chooses Exit
# with X, and expects the program to end at once with status 0.
# Usage: exit-by-access-keys.sh PROGRAM XVFB_SESSION_SCRIPT
set -euo pipefail
program="$(realpath "$1")"
session="$(realpath "$2")"

# The build's own packages include these: without one the setup failed, and the test with it.
for tool in Xvfb xdotool xdpyinfo; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing: tools/setup/install-deps.sh installs it" >&2
    exit 1
  fi
done

# shellcheck source=/dev/null
source "$session"
work="$(mktemp -d)"
pid=""
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null || true
  fi
  xvfb_stop
  rm -rf "$work"
}
trap cleanup EXIT

xvfb_start
cd "$work"  # the program writes its temporary picture file in the working directory
"$program" &
pid=$!

# Without a resource database the start-up message box comes first; dismiss it.
main=""
for _ in $(seq 1 200); do
  main="$(xdotool search --name 'Orvi Version' 2>/dev/null | head -n 1 || true)"
  [ -n "$main" ] && break
  box="$(xdotool search --name '^ozKALDRA$' 2>/dev/null | head -n 1 || true)"
  if [ -n "$box" ]; then
    xdotool windowactivate --sync "$box" 2>/dev/null || xdotool windowfocus "$box" || true
    xdotool key --clearmodifiers Return
  fi
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "the program ended before its window was shown" >&2
    exit 1
  fi
  sleep 0.1
done
if [ -z "$main" ]; then
  echo "no main window" >&2
  exit 1
fi

sleep 0.5
xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus "$main" || true
# Opening the menu and leaving it again must not end the program.
xdotool key --clearmodifiers alt+f
sleep 0.3
xdotool key --clearmodifiers Escape Escape
sleep 0.5
if ! kill -0 "$pid" 2>/dev/null; then
  echo "the program ended without Exit being chosen" >&2
  exit 1
fi
xdotool key --clearmodifiers alt+f
sleep 0.5
xdotool key --clearmodifiers x

if ! xvfb_wait_exit "$pid" 10; then
  echo "the program still runs after Alt+F, X" >&2
  exit 1
fi
pid=""
status=$XVFB_EXIT_STATUS
if [ "$status" -ne 0 ]; then
  echo "the program ended with status $status" >&2
  exit 1
fi
echo "ended with status 0"
