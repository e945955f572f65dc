#!/usr/bin/env bash
# Builds the Debian package of the program into build/: build/luckydraw_<version>_<arch>.deb.
# Install it with: sudo apt-get install ./build/luckydraw_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
# The Data template's folders have Chinese names: CPack reads them only under a UTF-8 locale,
# which minimal systems do not set.
export LC_ALL=C.UTF-8
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
(cd build && cpack -G DEB)
ls build/*.deb
