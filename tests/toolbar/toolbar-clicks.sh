#!/usr/bin/env bash
# Drives the real program on a private X display: clicks every toolbar position but 27 and
# checks that the program runs on with its window unchanged, then clicks 27 and checks that
# the program ends with status 0.
#   toolbar-clicks.sh BIN_DIR SOURCE_DIR [SCREENSHOT_DIR [--overflow]]
# With --overflow, the program runs maximized on a 1024-pixel screen at a desktop scale of
# 200 %, too narrow for its toolbar: the script opens the toolbar's overflow button, clicks the
# Exit button it shows and checks that the program ends with status 0.
set -uo pipefail
bin_dir="$1"
source_dir="$2"
shot_dir="${3:-$PWD}"
mode="${4:-}"

# The build's own packages include both: without them the setup failed, and the test with it.
if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
  echo "Xvfb or xdotool is missing: tools/setup/install-deps.sh installs them" >&2
  exit 1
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
# Leak reports from the platform libraries at a sanitized helper's exit are not ours.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"

cd "$work" || exit 1

if [ "$mode" = "--overflow" ]; then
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
  xvfb_wait_exit "$pid" 5 || fail "a click on the Exit button in the overflow did not end it"
  status=$XVFB_EXIT_STATUS
  pid=""
  [ "$status" -eq 0 ] || fail "the program ended with status $status"
  echo "PASS"
  exit 0
fi

xvfb_start || fail "no X display"

"$bin_dir/toolbar-positions" >positions.txt || fail "could not find the buttons"
declare -A px py
while read -r position x y; do
  px[$position]=$x
  py[$position]=$y
done <positions.txt
[ "${#px[@]}" -eq 29 ] || fail "expected 29 positions, found ${#px[@]}"

"$bin_dir/ozkaldra" &
pid=$!

# A failed background step shows its message box before the window: dismiss it.
window=""
for _ in $(seq 1 300); do
  window=$(xdotool search --name "Orvi Version" 2>/dev/null | head -n 1)
  [ -n "$window" ] && break
  box=$(xdotool search --name "^ozKALDRA$" 2>/dev/null | head -n 1)
  if [ -n "$box" ]; then
    xdotool windowactivate --sync "$box" 2>/dev/null || xdotool windowfocus --sync "$box"
    xdotool key --clearmodifiers Return
  fi
  kill -0 "$pid" 2>/dev/null || fail "the program ended before its window was shown"
  sleep 0.1
done
[ -n "$window" ] || fail "the main window did not appear"
sleep 1.5

# The mouse rests in the workspace, away from the toolbar, for each picture of the window.
rest() {
  xdotool mousemove --window "$window" 300 300
  sleep 1.5
}
rest
import -window "$window" before.png || fail "no screenshot"

for position in $(seq 1 29); do
  [ "$position" -eq 27 ] && continue
  xdotool mousemove --window "$window" "${px[$position]}" "${py[$position]}" click 1
  sleep 0.2
  kill -0 "$pid" 2>/dev/null || fail "a click on position $position ended the program"
done
rest
kill -0 "$pid" 2>/dev/null || fail "the program ended"
import -window "$window" after.png || fail "no screenshot"
changed=$(compare -metric AE before.png after.png null: 2>&1)
[ "$changed" = "0" ] || fail "the window changed after the clicks: $changed pixels differ"

# The toolbar as a user sees it, with the Exit button's tool tip showing.
xdotool mousemove --window "$window" "${px[27]}" "${py[27]}"
sleep 2
import -window root -crop 700x90+0+0 "$shot_dir/toolbar-screenshot.png" 2>/dev/null

xdotool click 1
xvfb_wait_exit "$pid" 5 || fail "a click on position 27 did not end the program"
status=$XVFB_EXIT_STATUS
pid=""
[ "$status" -eq 0 ] || fail "the program ended with status $status"
echo "PASS"
