#!/usr/bin/env bash
# Prints what each part of ./test.sh costs on the CPUs given (default 0,1: a 2-CPU
# machine), in a fresh clone of HEAD: the wall time, and the CPU time of the part and its
# children, which a loaded machine changes less than the wall time. It builds and runs
# every test as ./test.sh does, without tools/setup.sh, and takes as long.
#   bench/test_parts.sh [CPUS]
set -euo pipefail
cd "$(dirname "$0")/.."
cpus=${1:-0,1}
jobs=$(awk -F, '{print NF}' <<<"$cpus")
clone=$(mktemp -d)
trap 'rm -rf "$clone"' EXIT
git clone -q . "$clone"
cd "$clone"

part() {
  local name=$1
  shift
  /usr/bin/time -f "$name: %e s wall, %U s user, %S s sys" taskset -c "$cpus" "$@" \
    >"$clone/$name.log" 2>&1 || echo "$name: failed (see $clone/$name.log)"
  tail -n 1 "$clone/$name.log"
}
configure() { cmake -S . -B "$1" -DBUILD_TESTING=ON "${@:2}" >/dev/null; }

configure build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARNEL_SANITIZE=ON
part sanitizer-build cmake --build build-asan -j"$jobs"
part sanitizer-tests ctest --test-dir build-asan -j4
configure build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARNEL_TSAN=ON
part thread-checker-build cmake --build build-tsan -j"$jobs"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$clone/tests/tsan.supp" \
  part thread-checker-tests ctest --test-dir build-tsan -j4 -L 'unit|threads'
part fuzzing fuzz/run.sh
configure build -DCMAKE_BUILD_TYPE=Release
part build cmake --build build -j"$jobs"
part tests ctest --test-dir build -j4
