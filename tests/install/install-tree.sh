#!/usr/bin/env bash
# install-tree.sh CMAKE BUILD_DIR: installs the build into a temporary prefix and checks the
# tree: the program and the password command in bin/, the desktop entry and its icon, each
# installed once, nothing else; the desktop entry names what was installed, and the installed
# password command runs from there.
set -euo pipefail
cmake="$1"
build="$2"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT

log="$("$cmake" --install "$build" --prefix "$prefix")"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

expected="bin/ozkaldra
bin/ozkaldra-password
share/applications/ozkaldra.desktop
share/icons/hicolor/scalable/apps/ozkaldra.svg"
tree="$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)"
[ "$tree" = "$expected" ] || fail "the installed tree is
$tree
not
$expected"

# Each file once: a second rule for the same destination shows as "Up-to-date".
twice="$(printf '%s\n' "$log" | grep -E '^-- (Installing|Up-to-date): ' | sed 's/^-- [^:]*: //' |
  LC_ALL=C sort | uniq -d)"
[ -z "$twice" ] || fail "installed more than once: $twice"

for program in ozkaldra ozkaldra-password; do
  [ -x "$prefix/bin/$program" ] || fail "bin/$program is not executable"
done

entry="$prefix/share/applications/ozkaldra.desktop"
grep -qx 'Exec=ozkaldra' "$entry" || fail "the desktop entry does not start ozkaldra"
grep -qx 'Icon=ozkaldra' "$entry" || fail "the desktop entry does not name the icon ozkaldra"
grep -q '<svg' "$prefix/share/icons/hicolor/scalable/apps/ozkaldra.svg" ||
  fail "the icon is not an SVG picture"

# The installed password command loads and answers (its usage, without touching any store).
status=0
"$prefix/bin/ozkaldra-password" >/dev/null 2>&1 || status=$?
[ "$status" -eq 2 ] || fail "the installed ozkaldra-password gave status $status for its usage"

[ "$failures" -eq 0 ] || exit 1
echo "install tree: ok"
