#!/usr/bin/env bash
# password-command.sh PASSWORD_COMMAND PROBE: run inside with-keyring.sh. Sets the password
# from standard input, checks that the credential store holds exactly it and that nothing
# printed it, refuses lines that cannot be a database password, clears it, and checks that a
# store that cannot be reached or is locked is reported, never taken for "no password".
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

# Lines that cannot be a Jet database password are refused with the rule they break, and the
# stored password stays as it was. Only a bounded line is read: an input that never ends is
# refused too, where a reader of whole lines would run into the test's time-out.
kept="sha256 $(printf 'abcdefghi' | sha256sum | cut -d' ' -f1)"
while IFS='@' read -r what input message; do
  status=0
  output=$(eval "$input" | "$command" set 2>&1) || status=$?
  [ "$status" -eq 1 ] || { echo "$what: exit status $status, not 1: $output"; exit 1; }
  case "$output" in *"$message"*) ;; *) echo "$what: no \"$message\" in: $output"; exit 1 ;; esac
  [ "$("$probe" read)" = "$kept" ] || { echo "$what: the stored password changed"; exit 1; }
done <<'CASES'
an empty line@printf '\n'@ozkaldra-password clear
a line end from Windows alone@printf '\r\n'@ozkaldra-password clear
no input@true@no password was read
21 characters@printf 'abcdefghijklmnopqrstu\n'@20 characters
a line that never ends@{ tr '\0' a </dev/zero || true; }@20 characters
a NUL inside@printf 'ab\0cd\n'@NUL
a NUL at its end@printf 'abcd\0\n'@NUL
not UTF-8@printf 'ab\377cd\n'@UTF-8
CASES
# The limit counts characters, not bytes: 20 characters of two bytes each are taken.
printf 'éééééééééééééééééééé\n' | "$command" set >/dev/null 2>&1 ||
  { echo "20 two-byte characters were refused"; exit 1; }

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
# A locked keyring (locked over D-Bus, as a desktop locks it; no prompt can unlock it here) is
# an error naming the lock, on reading and on clearing, and the entry stays.
printf 'secretpw1\n' | "$command" set >/dev/null 2>&1
dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets \
  org.freedesktop.Secret.Service.Lock array:objpath:/org/freedesktop/secrets/collection/login \
  >/dev/null
read_locked=$("$probe" read) && { echo "read on a locked keyring succeeded: $read_locked"; exit 1; }
case "$read_locked" in "error: "*locked*) ;; *) echo "locked read: $read_locked"; exit 1 ;; esac
status=0
output=$("$command" clear 2>&1) || status=$?
[ "$status" -eq 1 ] || { echo "clear on a locked keyring: exit status $status: $output"; exit 1; }
case "$output" in *locked*) ;; *) echo "clear on a locked keyring: $output"; exit 1 ;; esac
if printf 'other\n' | "$command" set >/dev/null 2>&1; then
  echo "set on a locked keyring reported success"; exit 1
fi
still=$(dbus-send --session --print-reply=literal --dest=org.freedesktop.secrets \
  /org/freedesktop/secrets org.freedesktop.Secret.Service.SearchItems \
  dict:string:string:server,ozKALDRA,user,resources.rc)
case "$still" in *collection/login/*) ;; *) echo "the locked entry is gone: $still"; exit 1 ;; esac
echo "password command: ok"
