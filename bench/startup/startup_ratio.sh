#!/usr/bin/env bash
# Start to the first painted frame of three programs under the same Xvfb display and window
# manager, interleaved round by round in one run:
#   ozkaldra  build/bin/ozkaldra with the demo resource database and its password in a keyring
#   plain     the same window written plainly in Qt (plain-window): no database, no keyring
#   bare      a bare maximized QMainWindow with an empty QMdiArea (bare-window)
# Prints each program's median, min-max, median CPU seconds and median peak RSS, and the
# ratios of the medians ozkaldra/plain (goal: at most 1.05), ozkaldra/bare and plain/bare.
#   bench/startup/startup_ratio.sh [BUILD_DIR] [ROUNDS]
# To pin the run to two cores: taskset -c 2,3 bench/startup/startup_ratio.sh build
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
rounds="${2:-31}"
bin="$build/bin"
if [ "$rounds" -lt 1 ]; then
  echo "startup_ratio: ROUNDS must be at least 1" >&2
  exit 2
fi

# The program starts as a user sees it: with the demo resource database and its password in a
# keyring, so that it shows its background and no message box.
if [ -z "${OZK_KEYRING_SESSION:-}" ]; then
  OZK_KEYRING_DIR="$build/keyring" exec "$root/tools/setup/with-keyring.sh" "$0" "$build" "$rounds"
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

programs=(ozkaldra plain bare)
# run NAME: one start of the program NAME to its first frame; appends its figures to NAME.times.
run() {
  case "$1" in
    ozkaldra) set -- "$1" "$bin/ozkaldra" ;;
    plain) set -- "$1" "$bin/plain-window" "$bin/backgrounds/BG1024.jpg" ;;
    bare) set -- "$1" "$bin/bare-window" ;;
  esac
  "$bin/first-frame" "$x" "$y" -- "${@:2}" >> "$1.times"
}

for name in "${programs[@]}"; do
  : > "$name.times"
done
# Each round starts with the next program in turn, so that none always runs first.
for round in $(seq 0 $((rounds - 1))); do
  for offset in 0 1 2; do
    run "${programs[$(((round + offset) % 3))]}"
  done
done

# column FILE N: the Nth column of FILE, sorted.
column() { awk -v n="$2" '{ print $n }' "$1" | sort -g; }
median() { awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

declare -A wall
printf '%-9s %10s %17s %9s %14s\n' program median min-max CPU "peak RSS"
for name in "${programs[@]}"; do
  wall[$name]=$(column "$name.times" 1 | median)
  low=$(column "$name.times" 1 | head -n 1)
  high=$(column "$name.times" 1 | tail -n 1)
  cpu=$(column "$name.times" 2 | median)
  rss=$(column "$name.times" 3 | median)
  awk -v n="$name" -v m="${wall[$name]}" -v l="$low" -v h="$high" -v c="$cpu" -v r="$rss" \
    'BEGIN { printf "%-9s %7.1f ms %6.1f-%6.1f ms %6.1f ms %9.1f MiB\n",
                    n, m * 1000, l * 1000, h * 1000, c * 1000, r / 1024 }'
done
echo "medians of $rounds interleaved rounds"
ratio() { awk -v a="$2" -v b="$3" -v l="$1" -v g="$4" 'BEGIN { printf "%-15s %.3f%s\n", l, a / b, g }'; }
ratio ozkaldra/plain "${wall[ozkaldra]}" "${wall[plain]}" " (goal: at most 1.05)"
ratio ozkaldra/bare "${wall[ozkaldra]}" "${wall[bare]}" ""
ratio plain/bare "${wall[plain]}" "${wall[bare]}" ""
