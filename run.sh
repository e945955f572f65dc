#!/usr/bin/env bash
# Starts the program, building what changed first. The first time (no build folder yet) it also
# installs what is missing and configures; on a current build it starts at once.
set -euo pipefail
cd "$(dirname "$0")"
if [ ! -f build/build.ninja ]; then
  ./scripts/install-deps.sh
  cmake -S . -B build -G Ninja
fi
if ! cmake --build build --target luckydraw; then
  # An update may need a package that was not needed before.
  ./scripts/install-deps.sh
  cmake -S . -B build -G Ninja
  cmake --build build --target luckydraw
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no display to show the program on; run it in a virtual one with: xvfb-run ./run.sh" >&2
  exit 1
fi
exec ./build/luckydraw
