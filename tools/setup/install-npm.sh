#!/usr/bin/env bash
# Installs the npm packages of the interoperability checks (tools/interop) when they are missing.
# Debian's nodejs comes from apt-packages.txt. Debian's npm is installed here, and only when no
# npm command exists: a node that brings its own npm conflicts with Debian's npm package.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
interop="$here/../interop"

if ! command -v npm >/dev/null 2>&1; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: npm"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends npm
fi

if [ ! -d "$interop/node_modules/mdb-reader" ]; then
  (cd "$interop" && npm ci --no-audit --no-fund --loglevel=error)
fi
