#!/usr/bin/env bash
# Runs a test program in a virtual X server of its own under a real window manager (openbox),
# as the organisers' desktops have one: stacking and focus are then the manager's decisions.
set -euo pipefail
unset QT_QPA_PLATFORM
exec xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  openbox >/dev/null 2>&1 &
  wm=$!
  # The manager is up once it names itself on the root window; a busy machine may take a while.
  deadline=$((SECONDS + 60))
  until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    if ! kill -0 "$wm" 2>/dev/null || [ "$SECONDS" -ge "$deadline" ]; then
      echo "with-openbox.sh: openbox did not start" >&2
      exit 1
    fi
    sleep 0.1
  done
  QT_QPA_PLATFORM=xcb "$@"
  rc=$?
  kill "$wm" 2>/dev/null || true
  exit $rc
' _ "$@"
