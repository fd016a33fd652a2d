#!/usr/bin/env bash
# Start of build/bin/ozkaldra to its first painted frame, against a bare Qt 6 program with a
# maximized QMainWindow and an empty QMdiArea, both under the same Xvfb display and window
# manager, alternating, in one run. Prints the medians and their ratio (goal: at most 1.15).
#   bench/startup/startup_ratio.sh [BUILD_DIR] [RUNS]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
runs="${2:-15}"
bin="$build/bin"

# The program starts as a user sees it: with the demo resource database and its password in a
# keyring, so that it shows its background and no message box.
if [ -z "${OZK_KEYRING_SESSION:-}" ]; then
  OZK_KEYRING_DIR="$build/keyring" exec "$root/tools/setup/with-keyring.sh" "$0" "$build" "$runs"
fi
"$root/tools/setup/make-demo-database.sh" "$bin" >/dev/null

. "$root/tools/setup/xvfb-session.sh"
xvfb_start 1280x1024x24
work=$(mktemp -d)
trap 'xvfb_stop; rm -rf "$work"' EXIT
cd "$work"

# A pixel of the workspace left of the centred 1024-pixel background picture.
x=20
y=512

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

: > ozkaldra.times
: > bare.times
for _ in $(seq 1 "$runs"); do
  "$bin/first-frame" "$x" "$y" -- "$bin/ozkaldra" >> ozkaldra.times
  "$bin/first-frame" "$x" "$y" -- "$bin/bare-window" >> bare.times
done
ozkaldra=$(median < ozkaldra.times)
bare=$(median < bare.times)
echo "ozkaldra first frame: ${ozkaldra} s (median of $runs)"
echo "bare Qt first frame:  ${bare} s (median of $runs)"
awk -v a="$ozkaldra" -v b="$bare" 'BEGIN { printf "ratio: %.3f (goal: at most 1.15)\n", a / b }'
