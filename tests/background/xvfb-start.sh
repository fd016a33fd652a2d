#!/usr/bin/env bash
# xvfb-start.sh OZKALDRA PASSWORD_COMMAND MKRESOURCES OUT_DIR [--scaled]: run inside
# with-keyring.sh. Starts the real program under Xvfb twice, from a working directory other
# than its own: once with the right password in the credential store (the window opens with its
# background and "pictemp" is gone), once with the entry cleared (the message box comes up while
# the main window is still unmapped, and the window opens after it is answered). Screenshots go
# to OUT_DIR.
# With --scaled, it starts the program once on an 800 by 600 screen whose desktop scale is
# 125 % ("Xft.dpi: 120"): the screen is 800 of its own pixels wide, so the window shows BG800
# (plain red), and that 800-pixel picture covers the workspace from its left edge to its right.
set -euo pipefail
program="$1"
password_command="$2"
mkresources="$3"
out="$4"
mode="${5:-}"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/../../tools/setup/xvfb-session.sh"
mkdir -p "$out"

scratch="$(mktemp -d)"
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  xvfb_stop
  rm -rf "$scratch"
}
trap cleanup EXIT

# The program in a directory of its own, with its database beside it.
mkdir "$scratch/program" "$scratch/work"
cp "$program" "$scratch/program/ozkaldra"
convert -size 1024x600 gradient:'#1060c0-#f0c020' "$scratch/bg1024.jpg"
convert -size 800x600 xc:'#c01010' "$scratch/bg800.png"
secret="$(head -c 4096 /dev/urandom | LC_ALL=C tr -dc 'a-z' | cut -c1-9)"
printf '%s' "$secret" >"$scratch/password"
"$mkresources" "$scratch/program/resources.rc" --password-file "$scratch/password" \
  "BG800:1:$scratch/bg800.png" "BG1024:1:$scratch/bg1024.jpg"
printf '%s\n' "$secret" | "$password_command" set >/dev/null 2>&1

fail() { echo "xvfb-start: $*" >&2; exit 1; }
pixel() { convert "$1" -format "%[pixel:p{$2,$3}]" info:; }

if [ "$mode" = "--scaled" ]; then
  xvfb_start 800x600x24
  xvfb_set_desktop_dpi 120
  (cd "$scratch/work" && exec "$scratch/program/ozkaldra") &
  pid=$!
  window=$(xvfb_wait_window "Orvi Version" 20) || fail "the main window did not open"
  sleep 1.5
  import -display "$DISPLAY" -window root "$out/scaled-800.png"
  if xdotool search --onlyvisible --name '^ozKALDRA$' >/dev/null 2>&1; then
    fail "a message box came up: $out/scaled-800.png"
  fi
  # A row across the workspace, at the screen's left and right edges (the frame's few pixels
  # aside) and in its centre.
  eval "$(xdotool getwindowgeometry --shell "$window")"
  row=$((Y + HEIGHT * 2 / 3))
  red=$(convert "$scratch/bg800.png" -format "%[pixel:p{0,0}]" info:)
  for x in 4 400 795; do
    colour=$(pixel "$out/scaled-800.png" "$x" "$row")
    [ "$colour" = "$red" ] || fail "at ($x, $row) the workspace shows $colour, not BG800's $red"
  done
  echo "xvfb-start: ok ($out/scaled-800.png)"
  exit 0
fi

xvfb_start 1024x768x24
main_title="ozKALDRA  - Orvi Version"

# 1. The right password: the background, and no "pictemp" left behind.
(cd "$scratch/work" && exec "$scratch/program/ozkaldra") &
pid=$!
xvfb_wait_window "Orvi Version" 20 >/dev/null || fail "the main window did not open"
sleep 1
import -display "$DISPLAY" -window root "$out/with-background.png"
[ ! -e "$scratch/work/pictemp" ] || fail "pictemp was left in the working directory"
[ ! -e "$scratch/program/pictemp" ] || fail "pictemp was written beside the program"
if xdotool search --onlyvisible --name '^ozKALDRA$' >/dev/null 2>&1; then
  fail "a message box came up on the success path"
fi
kill "$pid"; wait "$pid" 2>/dev/null || true; pid=""

# 2. No password in the store: the message box first, the window after it.
"$password_command" clear >/dev/null 2>&1
(cd "$scratch/work" && exec "$scratch/program/ozkaldra") &
pid=$!
box=""
for _ in $(seq 1 200); do
  box=$(xdotool search --onlyvisible --name '^ozKALDRA$' 2>/dev/null | head -n 1 || true)
  [ -n "$box" ] && break
  sleep 0.1
done
[ -n "$box" ] || fail "no message box titled ozKALDRA"
sleep 0.5
if xdotool search --onlyvisible --name "Orvi Version" >/dev/null 2>&1; then
  fail "the main window was shown before the message box was answered"
fi
import -display "$DISPLAY" -window root "$out/message-box.png"
# Answer it: focus the box and press Return, again while it is still up.
answered=""
for _ in $(seq 1 20); do
  box=$(xdotool search --onlyvisible --name '^ozKALDRA$' 2>/dev/null | head -n 1 || true)
  if [ -z "$box" ]; then
    answered=yes
    break
  fi
  xdotool windowfocus "$box" 2>/dev/null || true
  xdotool key --window "$box" Return 2>/dev/null || true
  sleep 0.5
done
[ -n "$answered" ] || fail "the message box could not be answered"
xvfb_wait_window "Orvi Version" 20 >/dev/null || fail "the main window did not open after the box"
sleep 1
import -display "$DISPLAY" -window root "$out/without-background.png"
[ -e "$scratch/work/pictemp" ] && fail "pictemp was created although the database did not open"

# The workspace's centre shows the picture in the first run and the plain colour in the second.
geometry=$(xdotool getwindowgeometry "$(xdotool search --onlyvisible --name "Orvi Version" | head -n 1)")
position=$(echo "$geometry" | sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p')
size=$(echo "$geometry" | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p')
read -r left top <<<"$position"
read -r width height <<<"$size"
x=$((left + width / 2))
y=$((top + height / 2))
with=$(pixel "$out/with-background.png" "$x" "$y")
without=$(pixel "$out/without-background.png" "$x" "$y")
[ "$with" != "$without" ] || fail "the workspace looks the same with and without its picture ($with)"
echo "xvfb-start: ok ($out)"
