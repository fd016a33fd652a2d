#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in a Release build with g++,
# once in a build with AddressSanitizer and UndefinedBehaviorSanitizer (clang, with the fuzzers).
set -euo pipefail
cd "$(dirname "$0")"
tools/setup/install-deps.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

CC=clang CXX=clang++ cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DOZK_SANITIZE=ON -DOZK_FUZZ=ON -DOZK_BENCH=OFF
cmake --build build-asan -j "$jobs"
ctest --test-dir build-asan --output-on-failure -j "$jobs"
