#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and fuzzes each for FUZZ_SECONDS (30 unless set).
# Each run starts from a scratch copy of the seed corpus and the kept findings, so the
# committed corpus never grows by itself. A crash, hang or leak is saved into
# fuzz/regressions/<target>/ and makes the script fail. Without clang and its fuzzer
# runtime, fuzzing is skipped and the script succeeds.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-30}
build=${FUZZ_BUILD_DIR:-build-fuzz}
targets=(converted_settings_fuzzer profile_file_fuzzer placeholder_fuzzer)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

probe='extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }'
if ! command -v clang >/dev/null || ! command -v clang++ >/dev/null ||
   ! clang++ -x c++ -fsanitize=fuzzer -o "$scratch/probe" - <<<"$probe" 2>/dev/null; then
  echo "fuzz: clang with its fuzzer runtime not found, fuzzing skipped"
  exit 0
fi

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUARNEL_FUZZ=ON -DBUILD_TESTING=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

failed=0
for target in "${targets[@]}"; do
  work="$scratch/$target"
  mkdir -p "$work/corpus" "$work/artifacts"
  cp fuzz/corpus/"$target"/* fuzz/regressions/"$target"/* "$work/corpus/"
  echo "fuzz: $target for ${seconds}s"
  status=0
  # A hang of one input counts as a finding long before the total time is over.
  "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$work/artifacts/" "$work/corpus" >"$work/log" 2>&1 || status=$?
  grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$work/log" | sed 's/^/  /' || true
  found=0
  for artifact in "$work/artifacts"/crash-* "$work/artifacts"/timeout-* \
                  "$work/artifacts"/leak-* "$work/artifacts"/oom-*; do
    [ -e "$artifact" ] || continue
    cp "$artifact" fuzz/regressions/"$target"/
    echo "fuzz: $target: finding saved as fuzz/regressions/$target/$(basename "$artifact")"
    found=1
  done
  if [ "$status" -ne 0 ] || [ "$found" -ne 0 ]; then
    echo "fuzz: $target failed (exit $status); end of its log:"
    tail -n 40 "$work/log"
    failed=1
  fi
done

if [ "$failed" -ne 0 ]; then
  exit 1
fi
echo "fuzz: no findings"
