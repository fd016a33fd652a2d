#!/usr/bin/env bash
# with-keyring.sh COMMAND [ARG...]: runs COMMAND on a private D-Bus session bus with a
# gnome-keyring daemon whose login keyring is unlocked, for headless use: the program and
# ozkaldra-password can then keep and read the password through the Secret Service.
# The keyring lives in $OZK_KEYRING_DIR when that is set (kept between runs), otherwise in a
# temporary directory that is removed afterwards. Its unlock password is empty: it is meant for
# tests and demonstrations, never for a real password.
set -euo pipefail

if [ "$#" -eq 0 ]; then
  echo "usage: with-keyring.sh COMMAND [ARG...]" >&2
  exit 2
fi

if [ -z "${OZK_KEYRING_SESSION:-}" ]; then
  export OZK_KEYRING_SESSION=1
  exec dbus-run-session -- "$0" "$@"
fi

cleanup_dir=""
if [ -n "${OZK_KEYRING_DIR:-}" ]; then
  mkdir -p "$OZK_KEYRING_DIR"
  data_home="$OZK_KEYRING_DIR"
else
  data_home="$(mktemp -d)"
  cleanup_dir="$data_home"
fi
chmod 700 "$data_home"
export XDG_DATA_HOME="$data_home"
runtime_dir="$(mktemp -d)"
chmod 700 "$runtime_dir"
export XDG_RUNTIME_DIR="$runtime_dir"

# --unlock reads the keyring's password from standard input and creates the login keyring when
# there is none; --daemonize prints the variables that name its control socket.
eval "$(printf 'headless' | gnome-keyring-daemon --daemonize --unlock --components=secrets)"
export GNOME_KEYRING_CONTROL

status=0
"$@" || status=$?

# The session bus ends with dbus-run-session; the daemon goes with it. End it here as well so
# that its files are released before the directories are removed.
if [ -n "${GNOME_KEYRING_PID:-}" ]; then
  kill "$GNOME_KEYRING_PID" 2>/dev/null || true
fi
rm -rf "$runtime_dir"
[ -z "$cleanup_dir" ] || rm -rf "$cleanup_dir"
exit "$status"
