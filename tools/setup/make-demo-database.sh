#!/usr/bin/env bash
# Writes DIR/resources.rc, the demo resource database, when it does not exist yet: the two
# background pictures drawn at build time (DIR/backgrounds/), protected by a freshly generated
# random password that goes into the program's password setting through DIR/ozkaldra-password.
# The password passes only through a private temporary file; it is never printed.
set -euo pipefail

dir="${1:?usage: make-demo-database.sh DIR}"
database="$dir/resources.rc"
if [ -e "$database" ]; then
  exit 0
fi
for needed in "$dir/mkresources" "$dir/backgrounds/BG800.jpg" "$dir/backgrounds/BG1024.jpg"; do
  if [ ! -e "$needed" ]; then
    echo "make-demo-database: $needed is missing; build the project first" >&2
    exit 1
  fi
done

umask 077
password_file="$(mktemp)"
trap 'rm -f "$password_file"' EXIT
trap 'exit 130' INT TERM HUP

# 20 lower-case letters, the longest password the database allows, from the kernel's random
# source. printf is a shell builtin, so the password never appears in a process's arguments.
letters="$(head -c 4096 /dev/urandom | LC_ALL=C tr -dc 'a-z')"
if [ "${#letters}" -lt 20 ]; then
  echo "make-demo-database: could not generate a password" >&2
  exit 1
fi
printf '%s\n' "${letters:0:20}" > "$password_file"
unset letters

setter="$dir/ozkaldra-password"
if [ -x "$setter" ]; then
  # Stored first: a database whose password is kept nowhere would be of no use.
  if ! "$setter" set < "$password_file"; then
    echo "make-demo-database: the password could not be stored; $database was not written" >&2
    exit 0
  fi
else
  echo "make-demo-database: $setter is not built yet, so the password was not stored;" \
    "delete $database to make a new one once it is" >&2
fi

"$dir/mkresources" "$database" --password-file "$password_file" \
  "BG800:1:$dir/backgrounds/BG800.jpg" "BG1024:1:$dir/backgrounds/BG1024.jpg"
echo "make-demo-database: wrote $database"
