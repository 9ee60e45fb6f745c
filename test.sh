#!/usr/bin/env bash
# Runs every test: installs what is missing, builds, and runs the unit and end-to-end
# tests (the end-to-end tests start a private PostgreSQL server of their own).
set -euo pipefail
cd "$(dirname "$0")"

tools/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON >/dev/null
cmake --build build -j"$(nproc)"
cd build
ctest --output-on-failure -j4
