#!/usr/bin/env bash
# Installs what is missing, builds in Release and starts the main window. Without a display it
# runs the window under Xvfb, saves a screenshot, prints its path and ends the program.
set -euo pipefail
cd "$(dirname "$0")"
tools/setup/install-deps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)"

# The demo resource database, with a fresh random password kept in the password setting, is
# written once, when build/bin/resources.rc does not exist.
if [ -n "${DISPLAY:-}" ]; then
  tools/setup/make-demo-database.sh build/bin
  exec build/bin/ozkaldra
fi

# Without a display there is no desktop keyring either: a private one under build/keyring keeps
# the demo database's password between runs.
shot="$PWD/build/ozkaldra-screenshot.png"
OZK_KEYRING_DIR="$PWD/build/keyring" tools/setup/with-keyring.sh bash -c \
  'tools/setup/make-demo-database.sh build/bin && tools/setup/screenshot.sh build/bin/ozkaldra "$1"' \
  run "$shot"
echo "$shot"
