#!/usr/bin/env bash
# Builds and runs the benchmark program (never part of the tests).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target luckydraw-bench
./build/bench/luckydraw-bench
