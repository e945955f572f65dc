#!/usr/bin/env bash
# Starts the real program in a virtual X server, in a copy of its folder, and checks that its
# window appears with its title, that no error box comes up, and that it takes a key; then that a
# second start on the same Data folder says so in one box, ends when it is closed, and leaves the
# data as it was. Every wait is for something to happen, with a deadline for a busy machine.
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
  # Runs the command until it succeeds; gives up after a minute or once the process has ended.
  wait_for() {
    local pid=$1; shift
    local deadline=$((SECONDS + 60))
    until "$@"; do
      kill -0 "$pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ] || return 1
      sleep 0.2
    done
  }
  # The windows shown on screen, not those only made: a box is there to be answered once mapped.
  shown() { # pid, title
    xdotool search --all --onlyvisible --pid "$1" --name "^$2\$" 2>/dev/null | head -n 1
  }
  fail() { kill "$pid" 2>/dev/null || true; echo "$1"; exit 1; }

  "$prog" &
  pid=$!
  stage_up() { stage=$(shown "$pid" 瑞澜抽奖软件); [ -n "$stage" ]; }
  wait_for "$pid" stage_up || fail "no window titled 瑞澜抽奖软件 came up"
  # Esc takes the stage onto the full screen (ending its slide-in, with the settings applied), which
  # the manager is told as "above": a key the stage took, so no box of the start-up stood in front.
  timeout 10 xdotool windowfocus --sync "$stage" && xdotool key Escape
  full_window_or_box() {
    [ -z "$(shown "$pid" 错误)" ] || return 0
    stage=$(shown "$pid" 瑞澜抽奖软件)
    [ -n "$stage" ] && xprop -id "$stage" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_ABOVE
  }
  wait_for "$pid" full_window_or_box || fail "the stage took no key"
  [ -z "$(shown "$pid" 错误)" ] || fail "an error box appeared"
  kill -0 "$pid" 2>/dev/null || fail "the program ended on its own"
  echo "window 瑞澜抽奖软件 is up and takes keys"

  before=$(md5sum < "$(dirname "$prog")/Data/Data.dll")
  "$prog" &
  second=$!
  box=""
  box_shown() { box=$(shown "$second" 错误); [ -n "$box" ]; }
  wait_for "$second" box_shown || { kill "$second" 2>/dev/null; fail "the second start showed no box"; }
  # Enter answers the box once it has the keyboard; again should the first one come too early.
  answer() {
    box=$(shown "$second" 错误)
    [ -z "$box" ] || { timeout 10 xdotool windowfocus --sync "$box" && xdotool key Return; } 2>/dev/null || true
    ! kill -0 "$second" 2>/dev/null
  }
  if ! wait_for "$second" answer && kill -0 "$second" 2>/dev/null; then
    kill "$second"; fail "the second start did not end"
  fi
  after=$(md5sum < "$(dirname "$prog")/Data/Data.dll")
  [ "$before" = "$after" ] || fail "the second start changed the data"
  kill -0 "$pid" 2>/dev/null || fail "the first program ended"
  echo "a second start on the same Data folder ended and left the data alone"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
' _ "$work/luckydraw"
