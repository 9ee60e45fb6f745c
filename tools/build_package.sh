#!/usr/bin/env bash
# Builds the Debian package in a build tree of its own, configured to look for the statement
# files in /etc/quarnelstrobex, and prints the package's path on standard output. Builds
# only what changed when run again. On standard error it says what it does, how long that
# takes, and the progress of each step: at a terminal one line that counts up, elsewhere (a
# log) a line for each quarter of the compilation. The tools' own output goes to
# BUILD_DIR/package-build.log, whose end it shows when a step fails.
#   tools/build_package.sh [BUILD_DIR]        (default: build/package)
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$source/build/package}
mkdir -p "$build"
log=$build/package-build.log
: > "$log"
jobs=$(nproc)
started=$SECONDS
terminal=false
[ -t 2 ] && terminal=true

say() { printf '%s\n' "$*" >&2; }
elapsed() { printf '%d:%02d' $(((SECONDS - started) / 60)) $(((SECONDS - started) % 60)); }
fail() {
  $terminal && printf '\n' >&2
  say "build_package.sh: $1 failed after $(elapsed); the end of $log:"
  tail -n 40 "$log" >&2
  exit 1
}
# The compiler's progress from cmake's "[ NN%]" lines: at a terminal in place, elsewhere
# at 25, 50, 75 and 100 percent.
progress() {
  local line percent shown=0
  while IFS= read -r line; do
    [[ $line =~ ^\[\ *([0-9]+)%\] ]] || continue
    percent=${BASH_REMATCH[1]}
    if $terminal; then
      printf '\r  compiling: %3d%%  (%s)' "$percent" "$(elapsed)" >&2
    elif [ "$percent" -ge $((shown + 25)) ]; then
      shown=$((percent / 25 * 25))
      say "  compiling: $percent% ($(elapsed))"
    fi
  done
  $terminal && printf '\n' >&2
  return 0
}

say "Building the Debian package in $build: configure, compile (with $jobs jobs), pack."
say "The first build takes about six minutes on 8 cores, one without changes seconds;"
say "the tools' output goes to $log."

# The hardening of Debian's own packages: fortified functions, the stack protector, and
# relocations read-only after they are all bound at start (relro, -z now). The compiler
# makes position-independent executables by default.
# dpkg-buildflags maps the paths of the directory it runs in: run in the source directory,
# its flags are the same wherever this script is called from, and a second run rebuilds
# nothing.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags=$(cd "$source" && echo "$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)")
ldflags=$(dpkg-buildflags --get LDFLAGS)

say "[1/3] configuring ($(elapsed))"
cmake -S "$source" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DQUARNEL_STATEMENT_DIR=/etc/quarnelstrobex \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >>"$log" 2>&1 ||
  fail "configuring"
say "[2/3] compiling ($(elapsed))"
cmake --build "$build" -j"$jobs" 2>&1 | tee -a "$log" | progress || fail "compiling"
say "[3/3] packing ($(elapsed))"
(cd "$build" && cpack -G DEB) >>"$log" 2>&1 || fail "packing"
deb=$(ls "$build"/quarnelstrobex_*.deb)
say "done in $(elapsed): $deb"
echo "$deb"
