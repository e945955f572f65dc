#!/usr/bin/env bash
# Runs a test program in a virtual X server of its own under a real window manager (openbox),
# as the organisers' desktops have one: stacking and focus are then the manager's decisions.
set -euo pipefail
unset QT_QPA_PLATFORM
exec xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  openbox >/dev/null 2>&1 &
  wm=$!
  for _ in $(seq 1 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break; sleep 0.1; done
  QT_QPA_PLATFORM=xcb "$@"
  rc=$?
  kill "$wm" 2>/dev/null || true
  exit $rc
' _ "$@"
