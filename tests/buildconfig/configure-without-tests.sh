#!/usr/bin/env bash
# configure-without-tests.sh CMAKE SOURCE_DIR GENERATOR C_COMPILER CXX_COMPILER: the project
# configures and generates with -DOZK_TESTS=OFF, so a build without GoogleTest is possible.
# Only configured here: compiling the whole tree again would cost minutes.
set -uo pipefail
cmake_command="$1"
source_dir="$2"
generator="$3"
c_compiler="$4"
cxx_compiler="$5"

build=$(mktemp -d)
trap 'rm -rf "$build"' EXIT
if ! "$cmake_command" -S "$source_dir" -B "$build" -G "$generator" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_COMPILER="$c_compiler" -DCMAKE_CXX_COMPILER="$cxx_compiler" -DOZK_TESTS=OFF \
  >"$build/configure.log" 2>&1; then
  cat "$build/configure.log"
  echo "FAIL: the project does not configure with OZK_TESTS=OFF"
  exit 1
fi
if grep -q 'GTest' "$build/CMakeCache.txt"; then
  echo "FAIL: a build without tests still looks for GoogleTest"
  exit 1
fi
echo "PASS"
