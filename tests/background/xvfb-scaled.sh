#!/usr/bin/env bash
# xvfb-scaled.sh OZKALDRA PASSWORD_COMMAND MKRESOURCES OUT_DIR: run inside with-keyring.sh.
# Starts the real program on an 800 by 600 screen whose desktop scale is 125 % ("Xft.dpi: 120"):
# the screen is 800 of its own pixels wide, so the window shows BG800 (red) and not BG1024
# (blue), and the 800-pixel picture covers the workspace from its left edge to its right.
set -euo pipefail
program="$1"
password_command="$2"
mkresources="$3"
out="$4"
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
fail() { echo "xvfb-scaled: $*" >&2; exit 1; }
pixel() { convert "$1" -format "%[pixel:p{$2,$3}]" info:; }

mkdir "$scratch/program" "$scratch/work"
cp "$program" "$scratch/program/ozkaldra"
convert -size 800x600 xc:'#ff0000' "$scratch/bg800.png"
convert -size 1024x768 xc:'#0000ff' "$scratch/bg1024.png"
secret="$(head -c 4096 /dev/urandom | LC_ALL=C tr -dc 'a-z' | cut -c1-9)"
printf '%s' "$secret" >"$scratch/password"
"$mkresources" "$scratch/program/resources.rc" --password-file "$scratch/password" \
  "BG800:1:$scratch/bg800.png" "BG1024:1:$scratch/bg1024.png"
printf '%s\n' "$secret" | "$password_command" set >/dev/null 2>&1

xvfb_start 800x600x24
xvfb_set_desktop_dpi 120
(cd "$scratch/work" && exec "$scratch/program/ozkaldra") &
pid=$!
window=$(xvfb_wait_window "Orvi Version" 20) || fail "the main window did not open"
sleep 1.5
if xdotool search --onlyvisible --name '^ozKALDRA$' >/dev/null 2>&1; then
  import -display "$DISPLAY" -window root "$out/scaled-800.png"
  fail "a message box came up: $out/scaled-800.png"
fi
import -display "$DISPLAY" -window root "$out/scaled-800.png"

# A row across the workspace's middle, at the screen's left and right edges (the frame's few
# pixels aside) and in its centre.
eval "$(xdotool getwindowgeometry --shell "$window")"
row=$((Y + HEIGHT * 2 / 3))
for x in 4 400 795; do
  colour=$(pixel "$out/scaled-800.png" "$x" "$row")
  case "$colour" in
    "srgb(255,0,0)" | "red") ;;
    *) fail "at ($x, $row) the workspace shows $colour, not BG800's red" ;;
  esac
done
echo "xvfb-scaled: ok ($out/scaled-800.png)"
