#!/usr/bin/env bash
# Starts the real program in a virtual X server, in a copy of its folder, and checks that its
# window appears with its title and that no error box comes up.
set -euo pipefail
prog=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$prog" "$work/"
cp -r "$(dirname "$prog")/Data" "$work/"
unset QT_QPA_PLATFORM
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  "$1" &
  pid=$!
  found=0
  for _ in $(seq 1 100); do
    if xdotool search --name "^瑞澜抽奖软件$" >/dev/null 2>&1; then found=1; break; fi
    sleep 0.2
  done
  sleep 1
  boxes=$(xdotool search --name "^错误$" 2>/dev/null | wc -l || true)
  alive=0
  kill -0 "$pid" 2>/dev/null && alive=1
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [ "$found" = 1 ] || { echo "no window titled 瑞澜抽奖软件"; exit 1; }
  [ "$alive" = 1 ] || { echo "the program ended on its own"; exit 1; }
  [ "$boxes" = 0 ] || { echo "an error box appeared"; exit 1; }
  echo "window 瑞澜抽奖软件 is up"
' _ "$work/luckydraw"
