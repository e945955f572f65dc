#!/usr/bin/env bash
# Installs every Debian package that building, testing, benchmarking and running need.
# Safe to run again: it only asks apt for what is not installed yet.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-image-formats-plugins
  libqt6svg6 qt6-qpa-plugins
  libsqlcipher-dev sqlcipher libssl-dev
  libbenchmark-dev
  fonts-wqy-microhei
  libxcb1-dev xvfb xauth x11-utils xdotool openbox
  sox libsox-fmt-mp3 imagemagick
  qt6-translations-l10n
  libmpg123-dev
  libquazip1-qt6-dev libxlsxwriter-dev
  dpkg-dev file
  clang libclang-rt-14-dev
)
# The Windows build (scripts/build-windows.sh): the cross compiler, Wine to run the tests and the
# build's own generators, NSIS for the installer, and what building the libraries from Debian's
# sources takes.
WINDOWS_PACKAGES=(
  g++-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64 wine64 nsis zip
  qt6-shadertools-dev tcl locales
)
WINDOWS=0
if [ "${1:-}" = "--windows" ]; then
  WINDOWS=1
  PACKAGES+=("${WINDOWS_PACKAGES[@]}")
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
updated=0

if [ "$WINDOWS" = 1 ] && ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list; then
  # The Windows libraries are built from Debian's own source packages, from the same archive.
  echo "install-deps: adding Debian's source packages to apt"
  $SUDO tee /etc/apt/sources.list.d/luckydraw-src.sources >/dev/null <<SRC
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  $SUDO apt-get update -qq
  updated=1
fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  [ "$updated" = 1 ] || $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "install-deps: all packages present"
fi

if [ "$WINDOWS" = 1 ] && ! locale -a 2>/dev/null | grep -qi '^zh_CN.utf8$'; then
  # Wine takes the Chinese ANSI code page (936) from this locale.
  echo "install-deps: making the zh_CN.UTF-8 locale"
  $SUDO sed -i 's/^# *zh_CN.UTF-8 UTF-8/zh_CN.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^zh_CN.UTF-8 UTF-8' /etc/locale.gen || echo 'zh_CN.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen >/dev/null
fi
