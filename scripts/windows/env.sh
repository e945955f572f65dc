# Sourced by the Windows scripts: where the toolchain and the Wine prefix are.
export LUCKYDRAW_WIN_CACHE=${LUCKYDRAW_WIN_CACHE:-$HOME/.cache/luckydraw-windows}
export LUCKYDRAW_WIN_PREFIX=$LUCKYDRAW_WIN_CACHE/toolchain
export WINEPREFIX=${WINEPREFIX:-$LUCKYDRAW_WIN_CACHE/wineprefix}
