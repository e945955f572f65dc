#!/usr/bin/env bash
# Builds and runs the benchmark program (never part of the tests).
#   ./bench.sh            every figure on Linux
#   ./bench.sh --windows  also the draw figures of the Windows build under Wine, beside Linux's
#                         (run scripts/build-windows.sh first)
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target luckydraw-bench
if [ "${1:-}" != "--windows" ]; then
  exec ./build/bench/luckydraw-bench
fi
. scripts/windows/env.sh
PKG_CONFIG_LIBDIR="$LUCKYDRAW_WIN_PREFIX/lib/pkgconfig" cmake --build build-windows --target luckydraw-bench
linux=$(mktemp) wine=$(mktemp)
trap 'rm -f "$linux" "$wine"' EXIT
./build/bench/luckydraw-bench --draw | tee "$linux"
echo "--- the same under Wine"
QT_QPA_PLATFORM=offscreen LC_ALL=zh_CN.UTF-8 scripts/windows/wine-run.sh build-windows/bench/luckydraw-bench.exe --draw |
  tr -d '\r' | tee "$wine"
echo "--- Wine beside Linux (no figure may be more than 3 times Linux's)"
awk -F' ours +' '
  NR == FNR { split($2, v, " "); linux[$1] = v[1]; unit[$1] = v[2]; next }
  ($1 in linux) { split($2, v, " "); ratio = linux[$1] > 0 ? v[1] / linux[$1] : 0;
                  printf "%-44s Linux %10.3f %s   Wine %10.3f %s   %5.1fx%s\n", $1, linux[$1], unit[$1], v[1], unit[$1],
                         ratio, ratio > 3 ? "   OVER 3x" : "" }' "$linux" "$wine"
