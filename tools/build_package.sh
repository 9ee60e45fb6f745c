#!/usr/bin/env bash
# Builds the Debian package in a build tree of its own, configured to look for the statement
# files in /etc/quarnelstrobex, and prints the package's path. Builds only what changed
# when run again.
#   tools/build_package.sh [BUILD_DIR]        (default: build/package)
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$source/build/package}
mkdir -p "$build"
log=$build/package-build.log
if ! { cmake -S "$source" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
         -DQUARNEL_STATEMENT_DIR=/etc/quarnelstrobex &&
       cmake --build "$build" -j"$(nproc)" &&
       (cd "$build" && cpack -G DEB); } >"$log" 2>&1; then
  cat "$log"
  exit 1
fi
ls "$build"/quarnelstrobex_*.deb
