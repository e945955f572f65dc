#!/usr/bin/env bash
# Runs a Windows program of ours under Wine, for the build's generators and for the tests:
# the Qt and library DLLs on its path, and every QT_* setting passed on (Wine drops QT_*, but
# hands WINEQT_X to the program as QT_X).
set -euo pipefail
. "$(dirname "$0")/env.sh"
export WINEDEBUG=${WINEDEBUG:--all}
# Wine maps Chinese file names only under a UTF-8 locale; without one set, that of a Chinese
# Windows (its ANSI code page is 936).
case "${LC_ALL:-${LC_CTYPE:-${LANG:-}}}" in
  *UTF-8* | *utf8*) ;;
  *) export LC_ALL=zh_CN.UTF-8 ;;
esac
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
winpath() { echo "Z:${1//\//\\}"; }
export WINEPATH="$(winpath "$LUCKYDRAW_WIN_PREFIX/qt/bin");$(winpath "$LUCKYDRAW_WIN_PREFIX/bin");$(winpath "/usr/lib/gcc/x86_64-w64-mingw32/12-posix");$(winpath /usr/x86_64-w64-mingw32/lib)"
export QT_PLUGIN_PATH=${QT_PLUGIN_PATH:-$(winpath "$LUCKYDRAW_WIN_PREFIX/qt/plugins")}
export QT_FORCE_STDERR_LOGGING=1
# Offscreen Qt on Windows finds fonts only here.
export QT_QPA_FONTDIR=${QT_QPA_FONTDIR:-$(winpath /usr/share/fonts/truetype/wqy)}
for v in $(compgen -e); do
  case $v in QT_*) export "WINE$v=${!v}" ;; esac
done
exec /usr/lib/wine/wine64 "$@"
