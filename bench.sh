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
# Both runs on one core. Under Wine every file open, lock and close is a round trip to the
# wineserver process; on this kind of virtual machine a round trip between two cores costs about
# 50 us against 8 us on one core, which is nearer what the same call costs on Windows itself.
# The Wine server must start pinned too: wait for one still running to end.
taskset -c 0 ./build/bench/luckydraw-bench --draw | tee "$linux"
echo "--- the same under Wine"
/usr/lib/wine/wineserver -w
QT_QPA_PLATFORM=offscreen LC_ALL=zh_CN.UTF-8 taskset -c 0 scripts/windows/wine-run.sh build-windows/bench/luckydraw-bench.exe --draw |
  tr -d '\r' | tee "$wine"
echo "--- Wine beside Linux (no figure may be more than 3 times Linux's)"
awk '
  function key() { k = substr($0, 1, index($0, " ours ") - 1); sub(/ +$/, "", k); return k }
  function value() { for (i = 1; i < NF; i++) if ($i == "ours") { u = $(i + 2); return $(i + 1) } return "" }
  index($0, " ours ") == 0 { next }
  NR == FNR { k = key(); base[k] = value(); unit[k] = u; next }
  { k = key(); if (!(k in base)) next; w = value(); ratio = base[k] > 0 ? w / base[k] : 0;
    printf "%-44s Linux %10.3f %s   Wine %10.3f %s   %5.1fx%s\n", k, base[k], unit[k], w, unit[k], ratio,
           (ratio > 3 ? "   over 3x" : "") }' "$linux" "$wine"
