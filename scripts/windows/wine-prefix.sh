#!/usr/bin/env bash
# Makes the Wine prefix the Windows tests run in, once.
set -euo pipefail
. "$(dirname "$0")/env.sh"
if [ ! -e "$WINEPREFIX/system.reg" ]; then
  WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY= /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1 || true
  /usr/lib/wine/wineserver -w
fi
[ -e "$WINEPREFIX/system.reg" ] || { echo "wine-prefix: could not make $WINEPREFIX" >&2; exit 1; }
