#!/usr/bin/env bash
# tools/setup/make-demo-database.sh against the built mkresources and pictures, with a stand-in
# for ozkaldra-password that keeps what it is given.
#   demo-database-test.sh BIN_DIR INTEROP_DIR SCRIPT
set -euo pipefail
bin="$(cd "$1" && pwd)"
interop="$(cd "$2" && pwd)"
script="$(cd "$(dirname "$3")" && pwd)/$(basename "$3")"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# A program directory as the build lays it out, and a private TMPDIR to see what is left there.
layout() {
  local dir="$1"
  mkdir -p "$dir"
  ln -s "$bin/mkresources" "$dir/mkresources"
  ln -s "$bin/backgrounds" "$dir/backgrounds"
}
setter() {
  local dir="$1" status="$2"
  cat > "$dir/ozkaldra-password" <<SETTER
#!/usr/bin/env bash
[ "\$1" = set ] || exit 2
cat >> "$dir/stored"
exit $status
SETTER
  chmod +x "$dir/ozkaldra-password"
}
export TMPDIR="$work/tmp"
mkdir -p "$TMPDIR"

# A fresh directory: the password is stored, then the database is written with it.
fresh="$work/fresh"
layout "$fresh"
setter "$fresh" 0
output="$("$script" "$fresh" 2>&1)" || fail "the script failed: $output"
[ -f "$fresh/resources.rc" ] || fail "no database was written"
stored="$(cat "$fresh/stored" 2>/dev/null || true)"
[[ "$stored" =~ ^[a-z]{20}$ ]] || fail "the stored password is not 20 lower-case letters"
[ "$(wc -l < "$fresh/stored" 2>/dev/null || echo 0)" -eq 1 ] || fail "the password was not given as one line"
if [ -n "$stored" ] && [[ "$output" == *"$stored"* ]]; then
  fail "the password was printed"
fi
[ -z "$(ls -A "$TMPDIR")" ] || fail "temporary files were left: $(ls -A "$TMPDIR")"
[ "$(stat -c %a "$fresh/resources.rc" 2>/dev/null)" = 600 ] || fail "the database is not private"
[ -d "$interop/node_modules/mdb-reader" ] && command -v node > /dev/null ||
  fail "mdb-reader is not installed: tools/setup/install-npm.sh installs it"
json="$(node "$interop/mdb-read.mjs" "$fresh/resources.rc" 2>&1 || true)"
[[ "$json" == *"\"password\":\"$stored\""* ]] || fail "mdb-reader reads another password"
for name in BG800 BG1024; do
  sum="$(sha256sum < "$bin/backgrounds/$name.jpg" | cut -d' ' -f1)"
  [[ "$json" == *"\"ParamName\":\"$name\",\"ParamType\":1,\"ParamValue\":{\"size\":$(stat -c %s "$bin/backgrounds/$name.jpg"),\"sha256\":\"$sum\"}"* ]] ||
    fail "$name does not hold its picture"
done

# A second run leaves the database and the setting alone.
before="$(stat -c %i:%Y "$fresh/resources.rc" 2>/dev/null || true)"
"$script" "$fresh" > /dev/null 2>&1 || fail "the second run failed"
[ "$(stat -c %i:%Y "$fresh/resources.rc" 2>/dev/null || true)" = "$before" ] || fail "the second run rewrote the database"
[ "$(wc -l < "$fresh/stored" 2>/dev/null || echo 0)" -eq 1 ] || fail "the second run stored a password again"

# A setting that cannot be stored: no database, whose password nobody would know.
refused="$work/refused"
layout "$refused"
setter "$refused" 1
output="$("$script" "$refused" 2>&1)" || fail "a refused setting made the script fail"
[ ! -e "$refused/resources.rc" ] || fail "a database was written although its password was not stored"
[[ "$output" == *"could not be stored"* ]] || fail "no message for a refused setting: $output"

# No ozkaldra-password yet: the database is written and the step is skipped with a message.
bare="$work/bare"
layout "$bare"
output="$("$script" "$bare" 2>&1)" || fail "the script failed without ozkaldra-password"
[ -f "$bare/resources.rc" ] || fail "no database was written without ozkaldra-password"
[[ "$output" == *"not built yet"* ]] || fail "no message without ozkaldra-password: $output"

# Nothing built: a clear failure.
empty="$work/empty"
mkdir -p "$empty"
if output="$("$script" "$empty" 2>&1)"; then
  fail "the script succeeded without mkresources"
fi
[[ "$output" == *"build the project first"* ]] || fail "no message without mkresources: $output"
[ -z "$(ls -A "$TMPDIR")" ] || fail "temporary files were left: $(ls -A "$TMPDIR")"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "make-demo-database: all checks passed"
