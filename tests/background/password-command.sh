#!/usr/bin/env bash
# password-command.sh PASSWORD_COMMAND PROBE: run inside with-keyring.sh. Sets the password
# from standard input, checks that the credential store holds exactly it and that nothing
# printed it, clears it, and checks that a store that cannot be reached is reported.
set -euo pipefail
command="$1"
probe="$2"
secret='pa;ss "word" '
expected="sha256 $(printf '%s' "$secret" | sha256sum | cut -d' ' -f1)"

[ "$("$probe" read)" = "none" ] || { echo "an entry before set"; exit 1; }

output=$(printf '%s\n' "$secret" | "$command" set 2>&1)
case "$output" in *pa\;ss*) echo "set printed the password: $output"; exit 1 ;; esac
[ "$("$probe" read)" = "$expected" ] || { echo "the stored password differs"; exit 1; }
# Read ahead on the store's worker thread, it is the same password.
[ "$("$probe" read-ahead)" = "$expected" ] || { echo "the password read ahead differs"; exit 1; }

# A second set replaces it; a line end from Windows is not part of it.
printf 'abcdefghi\r\n' | "$command" set >/dev/null 2>&1
[ "$("$probe" read)" = "sha256 $(printf 'abcdefghi' | sha256sum | cut -d' ' -f1)" ] ||
  { echo "the replaced password differs"; exit 1; }

"$command" clear >/dev/null 2>&1
[ "$("$probe" read)" = "none" ] || { echo "an entry after clear"; exit 1; }
[ "$("$probe" read-ahead)" = "none" ] || { echo "an entry read ahead after clear"; exit 1; }
"$command" clear >/dev/null 2>&1 || { echo "clearing twice failed"; exit 1; }

if "$command" >/dev/null 2>&1 || "$command" show >/dev/null 2>&1; then
  echo "usage errors were not reported"; exit 1
fi

# No session bus: the store cannot be reached, and that is a failure with a description.
DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent/bus" "$probe" unreachable | grep -q '^error: '
DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent/bus" "$probe" unreachable-ahead |
  grep -q '^error: '
if printf 'x\n' | DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent/bus" "$command" set \
    >/dev/null 2>&1; then
  echo "set without a store reported success"; exit 1
fi
echo "password command: ok"
