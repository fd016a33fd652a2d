#!/usr/bin/env bash
# Installs what is missing, builds in Release and starts the main window. Without a display it
# runs the window under Xvfb, saves a screenshot, prints its path and ends the program.
set -euo pipefail
cd "$(dirname "$0")"
tools/setup/install-deps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)"

if [ -x tools/setup/make-demo-database.sh ]; then
  tools/setup/make-demo-database.sh build/bin
fi

if [ -n "${DISPLAY:-}" ]; then
  exec build/bin/ozkaldra
fi

shot="$PWD/build/ozkaldra-screenshot.png"
tools/setup/screenshot.sh build/bin/ozkaldra "$shot"
echo "$shot"
