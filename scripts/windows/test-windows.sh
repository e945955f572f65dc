#!/usr/bin/env bash
# Runs the Windows build's tests under Wine: every Qt Test program (offscreen, in the Chinese
# code page), then the installer, a draw in a real Wine window on a Data folder made on Linux,
# and Linux's reading of what the Windows program stored. Usage: test-windows.sh WIN_BUILD LINUX_BUILD
set -euo pipefail
. "$(dirname "$0")/env.sh"
HERE=$(cd "$(dirname "$0")" && pwd)
WIN=$(cd "$1" && pwd)
LINUX=$(cd "$2" && pwd)
export LC_ALL=zh_CN.UTF-8 # Wine's ANSI code page: 936, as on a Chinese Windows
# Under Wine, with both cores busy, one test function of many windows may take minutes: Qt Test's
# own limit of 5 minutes a function is raised to the programs' limit.
export QTEST_FUNCTION_TIMEOUT=900000

# Wine wants its display before its first process; one server for the whole run saves a third of
# the time.
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display
cleanup() {
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
# Up once it answers; a busy machine may take a while.
for _ in $(seq 1 600); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
/usr/lib/wine/wineserver -p </dev/null >/dev/null 2>&1 || true # (one that is running already stays)
# Wine's own services start with its first program and keep that program's output open; started
# here, apart, they keep nobody's (ctest would wait for them).
WINEDEBUG=-all /usr/lib/wine/wine64 cmd /c exit </dev/null >/dev/null 2>&1 || true

t0=$SECONDS
ctest --test-dir "$WIN" --output-on-failure
echo "test-windows: the test programs under Wine took $((SECONDS - t0)) s"

t0=$SECONDS
"$HERE/realwindow-wine.sh" "$WIN" "$LINUX"
echo "test-windows: installer and real-window checks took $((SECONDS - t0)) s"
