#!/usr/bin/env bash
# Installs every Debian package that building, testing, benchmarking and running need.
# Safe to run again: it only asks apt for what is not installed yet.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-image-formats-plugins
  libqt6svg6 qt6-qpa-plugins
  gstreamer1.0-plugins-good gstreamer1.0-plugins-base gstreamer1.0-libav
  libsqlcipher-dev sqlcipher libssl-dev
  libsimpleini-dev
  libbenchmark-dev
  fonts-wqy-microhei
  xvfb xauth x11-utils xdotool
  sox libsox-fmt-mp3 imagemagick
  qt6-translations-l10n
  libquazip1-qt6-dev libxlsxwriter-dev
  dpkg-dev file
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
