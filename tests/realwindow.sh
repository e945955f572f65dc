#!/usr/bin/env bash
# Starts the real program in a virtual X server, in a copy of its folder, and checks that its
# window appears with its title and that no error box comes up; then that a second start on the
# same Data folder says so in one box, ends when it is closed, and leaves the data as it was.
set -euo pipefail
prog=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$prog" "$work/"
cp -r "$(dirname "$prog")/Data" "$work/"
unset QT_QPA_PLATFORM
# The program and xdotool must agree on how the title is encoded, also where no locale is set.
export LC_ALL=C.UTF-8
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  set -u
  prog=$1
  "$prog" &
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
  fail() { kill "$pid" 2>/dev/null || true; echo "$1"; exit 1; }
  [ "$found" = 1 ] || fail "no window titled 瑞澜抽奖软件"
  [ "$alive" = 1 ] || fail "the program ended on its own"
  [ "$boxes" = 0 ] || fail "an error box appeared"
  echo "window 瑞澜抽奖软件 is up"

  before=$(md5sum < "$(dirname "$prog")/Data/Data.dll")
  "$prog" &
  second=$!
  box=""
  for _ in $(seq 1 50); do
    box=$(xdotool search --name "^错误$" 2>/dev/null | head -n 1 || true)
    [ -n "$box" ] && break
    sleep 0.2
  done
  [ -n "$box" ] || { kill "$second" 2>/dev/null; fail "the second start showed no box"; }
  xdotool windowfocus --sync "$box" key Return || true
  for _ in $(seq 1 50); do kill -0 "$second" 2>/dev/null || break; sleep 0.2; done
  if kill -0 "$second" 2>/dev/null; then kill "$second"; fail "the second start did not end"; fi
  after=$(md5sum < "$(dirname "$prog")/Data/Data.dll")
  [ "$before" = "$after" ] || fail "the second start changed the data"
  kill -0 "$pid" 2>/dev/null || fail "the first program ended"
  echo "a second start on the same Data folder ended and left the data alone"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
' _ "$work/luckydraw"
