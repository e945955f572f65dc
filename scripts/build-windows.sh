#!/usr/bin/env bash
# Builds the Windows program on this machine: the cross toolchain once into a cache outside the
# clone, then luckydraw.exe with its tests into build-windows/, then the installer
# build-windows/luckydraw-setup-<version>.exe and the portable build-windows/luckydraw-<version>.zip.
# LUCKYDRAW_WIN_CACHE moves the cache (default ~/.cache/luckydraw-windows).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
. scripts/windows/env.sh

timed() { # label, command...
  local label=$1; shift
  local t0=$SECONDS
  "$@"
  echo "build-windows: $label took $((SECONDS - t0)) s"
}

timed "packages" ./scripts/install-deps.sh --windows
timed "toolchain" scripts/windows/toolchain.sh "$LUCKYDRAW_WIN_PREFIX" "$LUCKYDRAW_WIN_CACHE/work"
timed "wine prefix" scripts/windows/wine-prefix.sh

configure() {
  PKG_CONFIG_LIBDIR="$LUCKYDRAW_WIN_PREFIX/lib/pkgconfig" \
  "$LUCKYDRAW_WIN_PREFIX/qt/bin/qt-cmake" -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_PREFIX_PATH="$LUCKYDRAW_WIN_PREFIX" -DOPENSSL_ROOT_DIR="$LUCKYDRAW_WIN_PREFIX" \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$ROOT/scripts/windows/wine-run.sh" >/dev/null
}
timed "configure" configure
timed "build" env PKG_CONFIG_LIBDIR="$LUCKYDRAW_WIN_PREFIX/lib/pkgconfig" cmake --build build-windows
timed "installer" scripts/windows/package.sh build-windows
