#!/usr/bin/env bash
# Measures the two ways of sorting row lines with ICU (direct comparison of the UTF-8
# lines, or sort keys built once per line), single-threaded, at 10^5 and 10^6 lines.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cmake -S "$root" -B "$root/bench/build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$root/bench/build" --target sort_bench -j"$(nproc)" >/dev/null
LC_ALL=de_DE.UTF-8 "$root/bench/build/sort_bench" "$@"
