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
# The hardening of Debian's own packages: fortified functions, the stack protector, and
# relocations read-only after they are all bound at start (relro, -z now). The compiler
# makes position-independent executables by default.
# dpkg-buildflags maps the paths of the directory it runs in: run in the source directory,
# its flags are the same wherever this script is called from, and a second run rebuilds
# nothing.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags=$(cd "$source" && echo "$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)")
ldflags=$(dpkg-buildflags --get LDFLAGS)
if ! { cmake -S "$source" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
         -DQUARNEL_STATEMENT_DIR=/etc/quarnelstrobex \
         -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" &&
       cmake --build "$build" -j"$(nproc)" &&
       (cd "$build" && cpack -G DEB); } >"$log" 2>&1; then
  cat "$log"
  exit 1
fi
ls "$build"/quarnelstrobex_*.deb
