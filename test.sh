#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build -G Ninja
cmake --build build
ctest --test-dir build --output-on-failure
# The readers of outside files under libFuzzer with ASan and UBSan, a minute per target.
start=$SECONDS; ./scripts/fuzz.sh; echo "fuzzing took $((SECONDS - start)) s"
