#!/usr/bin/env bash
# Runs every test: installs what is missing, builds, and runs the unit and end-to-end
# tests (the end-to-end tests start private database servers of their own), first
# under AddressSanitizer and UndefinedBehaviorSanitizer, then the tests that run more than
# one thread under ThreadSanitizer, then fuzzes the readers for a bounded time, and last
# runs the tests of the normal build, whose summary ends the output.
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc)

tools/setup.sh

echo "== sanitizer build"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARNEL_SANITIZE=ON \
  -DBUILD_TESTING=ON >/dev/null
cmake --build build-asan -j"$jobs"
(cd build-asan && ctest --output-on-failure -j4)

echo "== thread checker build"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARNEL_TSAN=ON \
  -DBUILD_TESTING=ON >/dev/null
cmake --build build-tsan -j"$jobs"
# A race ends the process that shows it, with the checker's exit code 66.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/tsan.supp"
(cd build-tsan && ctest --output-on-failure -j4 -L 'unit|threads')
unset TSAN_OPTIONS

if [ -x fuzz/run.sh ]; then
  echo "== fuzzing"
  fuzz/run.sh
fi

echo "== build"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON >/dev/null
cmake --build build -j"$jobs"
cd build
ctest --output-on-failure -j4
