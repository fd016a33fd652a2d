#!/usr/bin/env bash
# Drives the real program maximized on a 1024-pixel screen at a desktop scale of 200 %, too
# narrow for its toolbar: opens the toolbar's overflow button, clicks the Exit button it shows
# and checks that the program ends with status 0.
#   overflow-exit.sh BIN_DIR SOURCE_DIR [SCREENSHOT_DIR]
set -uo pipefail
bin_dir="$1"
source_dir="$2"
shot_dir="${3:-$PWD}"

if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
  echo "Xvfb or xdotool is missing: skipped"
  exit 77
fi
. "$source_dir/tools/setup/xvfb-session.sh"

work=$(mktemp -d)
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  xvfb_stop
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"

cd "$work" || exit 1
xvfb_start 1024x768x24 || fail "no X display"
xvfb_set_desktop_dpi 192 || fail "could not set the desktop's scale"

"$bin_dir/toolbar-positions" --overflow >positions.txt || fail "could not find the buttons"
read -r name ox oy <positions.txt
[ "$name" = "overflow" ] || fail "no overflow button in: $(head -n 1 positions.txt)"
exit_point=$(awk '$1 == 27 { print $2, $3 }' positions.txt)
[ -n "$exit_point" ] || fail "the opened toolbar gives no point for the Exit button"
read -r ex ey <<<"$exit_point"

"$bin_dir/ozkaldra" &
pid=$!
window=$(xvfb_open_main_window 30) || fail "the main window did not open"
sleep 1.5

xdotool mousemove --window "$window" "$ox" "$oy" click 1
sleep 1
kill -0 "$pid" 2>/dev/null || fail "opening the overflow ended the program"
import -window root "$shot_dir/toolbar-overflow.png" 2>/dev/null

xdotool mousemove --window "$window" "$ex" "$ey" click 1
xvfb_wait_exit "$pid" 5 || fail "a click on the Exit button in the overflow did not end the program"
status=$XVFB_EXIT_STATUS
pid=""
[ "$status" -eq 0 ] || fail "the program ended with status $status"
echo "PASS"
