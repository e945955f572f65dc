#!/usr/bin/env bash
# Builds the Windows libraries the program needs (Qt, OpenSSL, SQLCipher, QuaZip, libxlsxwriter,
# libmpg123)
# from Debian's own source packages into PREFIX. Each component leaves a stamp, so a run that was
# stopped goes on where it was. Usage: toolchain.sh PREFIX WORKDIR
set -euo pipefail
PREFIX=$1
WORK=$2
HERE=$(cd "$(dirname "$0")" && pwd)
JOBS=$(nproc)
HOST=x86_64-w64-mingw32
export LUCKYDRAW_WIN_PREFIX=$PREFIX
mkdir -p "$PREFIX/.stamps" "$WORK" "$PREFIX/lib/pkgconfig" "$PREFIX/include"
# Qt remembers its toolchain file by path: keep a copy inside the prefix, not in the clone.
cp "$HERE/mingw-toolchain.cmake" "$PREFIX/mingw-toolchain.cmake"
TOOLCHAIN_FILE=$PREFIX/mingw-toolchain.cmake

# A component is built again when its recipe (or the cross toolchain file) changed, and so is
# every component after it, since those may link it.
REBUILD_REST=0
step() { # name, function
  local name=$1
  local digest
  digest=$({ declare -f "$2"; cat "$HERE/mingw-toolchain.cmake" "$HERE/shim/QtCore5Compat/QTextCodec"; } | sha256sum | cut -c1-16)
  if [ "$REBUILD_REST" = 0 ] && [ "$(cat "$PREFIX/.stamps/$name" 2>/dev/null)" = "$digest" ]; then return; fi
  REBUILD_REST=1
  local t0=$SECONDS
  echo "toolchain: building $name"
  # In a subshell of its own with errexit on: any failing command fails the step.
  set +e
  ( set -e; "$2" ) > "$WORK/$name.log" 2>&1
  local rc=$?
  set -e
  if [ $rc -ne 0 ]; then
    echo "toolchain: $name failed, see $WORK/$name.log" >&2
    tail -40 "$WORK/$name.log" >&2
    exit 1
  fi
  echo "$digest" > "$PREFIX/.stamps/$name"
  echo "toolchain: $name took $((SECONDS - t0)) s"
}

source_of() { # Debian source package -> unpacked folder
  local pkg=$1
  mkdir -p "$WORK/src/$pkg"
  # The archive may lack an upstream signature (.asc) that the .dsc names: apt then fails though
  # the tarballs it checked against the .dsc are there.
  (cd "$WORK/src/$pkg" && { ls -d */ >/dev/null 2>&1 || apt-get source --download-only "$pkg" >/dev/null \
     || compgen -G '*.orig.tar.[bgx]z*' >/dev/null; } \
     && for t in *.orig.tar.*; do case $t in *.asc) ;; *) [ -e .unpacked ] || tar xf "$t";; esac; done && touch .unpacked)
  find "$WORK/src/$pkg" -mindepth 1 -maxdepth 1 -type d | head -1
}

build_qtbase() {
  local src; src=$(source_of qt6-base)
  # Debian's tarball has no WinTab headers: the plug-in is built without tablet support.
  # Without Direct2D, QtGui has no DirectWrite font database; the plug-in must not ask for it.
  sed -i 's/^#if QT_CONFIG(directwrite3)$/#if QT_CONFIG(directwrite3) \&\& QT_CONFIG(direct2d)/' \
    "$src/src/plugins/platforms/windows/qwindowsintegration.cpp"
  rm -rf "$WORK/qtbase-build" && mkdir -p "$WORK/qtbase-build" && cd "$WORK/qtbase-build"
  "$src/configure" -prefix "$PREFIX/qt" -xplatform win32-g++ -qt-host-path /usr \
    -release -shared -nomake examples -nomake tests \
    -no-opengl -no-dbus -no-feature-vulkan -no-feature-direct2d -no-feature-printsupport \
    -no-feature-tabletevent -no-openssl -schannel -no-icu -no-feature-sql \
    -qt-zlib -qt-pcre -qt-libpng -qt-libjpeg -qt-freetype -qt-harfbuzz -no-fontconfig \
    -- -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN_FILE" -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  cmake --build . --parallel "$JOBS"
  cmake --install .
}


build_shadertools() {
  local src; src=$(source_of qt6-shadertools)
  rm -rf "$WORK/shadertools-build" && mkdir -p "$WORK/shadertools-build" && cd "$WORK/shadertools-build"
  "$PREFIX/qt/bin/qt-cmake" -S "$src" -B . -G Ninja -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
  cmake --build . --parallel "$JOBS"
  cmake --install .
}

build_multimedia() {
  local src; src=$(source_of qt6-multimedia)
  # The Windows SDK's header names are mixed case; mingw's are lower case, and Linux sees the difference.
  grep -rlE '#include [<"][A-Z][A-Za-z0-9_]*\.h[>"]' "$src/src" | while read -r f; do
    grep -ohE '#include [<"][A-Z][A-Za-z0-9_]*\.h[>"]' "$f" | sed -E 's/#include [<"](.*)[>"]/\1/' | sort -u |
      while read -r h; do
        lower=$(echo "$h" | tr 'A-Z' 'a-z')
        # (Qt's own headers too: "QUrl.h" is found on Windows only.)
        if [ ! -e "/usr/$HOST/include/$h" ] && { [ -e "/usr/$HOST/include/$lower" ] || compgen -G "$PREFIX/qt/include/*/$lower" >/dev/null; }; then
          sed -i "s|#include <$h>|#include <$lower>|; s|#include \"$h\"|#include \"$lower\"|" "$f"
        fi
      done
  done
  local wmf=()
  for v in STRMIIDS:strmiids AMSTRMID:amstrmid DMOGUIDS:dmoguids UUID:uuid MSDMO:msdmo OLE32:ole32 \
           OLEAUT32:oleaut32 MF:mf MFUUID:mfuuid MFPLAT:mfplat MFCORE:mfcore PROPSYS:propsys; do
    wmf+=("-DWMF_${v%%:*}_LIBRARY=/usr/$HOST/lib/lib${v##*:}.a")
  done
  rm -rf "$WORK/multimedia-build" && mkdir -p "$WORK/multimedia-build" && cd "$WORK/multimedia-build"
  "$PREFIX/qt/bin/qt-cmake" -S "$src" -B . -G Ninja -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
    -DFEATURE_ffmpeg=OFF -DFEATURE_gstreamer=OFF -DFEATURE_spatialaudio=OFF "${wmf[@]}"
  cmake --build . --parallel "$JOBS"
  cmake --install .
}

build_zlib() {
  local src; src=$(source_of zlib)
  # Debian's tarball has no win32 makefile; zlib is a handful of C files.
  rm -rf "$WORK/zlib-build" && mkdir -p "$WORK/zlib-build" && cd "$WORK/zlib-build"
  for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees \
           trees uncompr zutil; do
    $HOST-gcc -O2 -D_LARGEFILE64_SOURCE=1 -c "$src/$f.c" -o "$f.o"
  done
  $HOST-ar rcs libz.a ./*.o
  install -m644 libz.a "$PREFIX/lib/libz.a"
  install -m644 "$src/zlib.h" "$src/zconf.h" "$PREFIX/include/"
}

build_openssl() {
  local src; src=$(source_of openssl)
  rm -rf "$WORK/openssl-build" && mkdir -p "$WORK/openssl-build" && cd "$WORK/openssl-build"
  "$src/Configure" mingw64 --cross-compile-prefix=$HOST- --prefix="$PREFIX" --libdir=lib \
    shared no-tests no-engine no-module
  make -j"$JOBS" build_libs
  make install_dev
  mkdir -p "$PREFIX/bin"
  install -m755 libcrypto-3-x64.dll "$PREFIX/bin/"
}

build_sqlcipher() {
  local src; src=$(source_of sqlcipher)
  # The amalgamation is made on this machine (it needs tclsh), then compiled for Windows with the
  # options Debian builds it with, so a file written on one platform opens on the other.
  # Reads and writes at a position go through seek + read rather than OVERLAPPED: under Wine each
  # OVERLAPPED call is a round trip to wineserver, which made a stop press ten times slower.
  rm -rf "$WORK/sqlcipher-host" && mkdir -p "$WORK/sqlcipher-host" && cd "$WORK/sqlcipher-host"
  "$src/configure" --enable-tempstore=yes CFLAGS="-DSQLITE_HAS_CODEC" LDFLAGS="-lcrypto" >/dev/null
  make sqlite3.c
  $HOST-gcc -O2 -shared -o sqlcipher.dll sqlite3.c -DSQLITE_HAS_CODEC -DSQLITE_TEMP_STORE=2 \
    -DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_ENABLE_FTS3 -DSQLITE_ENABLE_RTREE \
    -DSQLITE_SECURE_DELETE -DSQLITE_ENABLE_UNLOCK_NOTIFY -DSQLITE_WIN32_NO_OVERLAPPED -DSQLITE_API='__declspec(dllexport)' \
    -I"$PREFIX/include" -L"$PREFIX/lib" -lcrypto -Wl,--out-implib,libsqlcipher.dll.a
  mkdir -p "$PREFIX/include/sqlcipher" "$PREFIX/bin"
  install -m644 sqlite3.h "$PREFIX/include/sqlcipher/"
  install -m644 libsqlcipher.dll.a "$PREFIX/lib/"
  install -m755 sqlcipher.dll "$PREFIX/bin/"
  cat > "$PREFIX/lib/pkgconfig/sqlcipher.pc" <<PC
prefix=\${pcfiledir}/../..
Name: SQLCipher
Description: SQLite with encryption
Version: 3.4.1
Libs: -L\${prefix}/lib -lsqlcipher
Cflags: -I\${prefix}/include/sqlcipher -DSQLITE_HAS_CODEC
PC
}

build_quazip() {
  local src; src=$(source_of libquazip1-qt5)
  # Qt 6 mode without Qt5Compat: our small QTextCodec stands in for the part QuaZip uses.
  mkdir -p "$PREFIX/include/QtCore5Compat"
  cp "$HERE/shim/QtCore5Compat/QTextCodec" "$PREFIX/include/QtCore5Compat/"
  sed -i 's/COMPONENTS Core Core5Compat/COMPONENTS Core/; s/Qt6::Core Qt6::Core5Compat/Qt6::Core/' \
    "$src/CMakeLists.txt" "$src/quazip/QuaZipConfig.cmake.in"
  rm -rf "$WORK/quazip-build" && mkdir -p "$WORK/quazip-build" && cd "$WORK/quazip-build"
  "$PREFIX/qt/bin/qt-cmake" -S "$src" -B . -G Ninja -DQUAZIP_QT_MAJOR_VERSION=6 -DQUAZIP_ENABLE_TESTS=OFF -DQUAZIP_BZIP2=OFF -DQUAZIP_FETCH_LIBS=OFF \
    -DBUILD_SHARED_LIBS=ON -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_CXX_FLAGS="-I$PREFIX/include" \
    -DZLIB_ROOT="$PREFIX" -DZLIB_LIBRARY="$PREFIX/lib/libz.a" -DZLIB_INCLUDE_DIR="$PREFIX/include"
  cmake --build . --parallel "$JOBS"
  cmake --install .
}

build_xlsxwriter() {
  local src; src=$(source_of libxlsxwriter)
  rm -rf "$WORK/xlsxwriter-build" && mkdir -p "$WORK/xlsxwriter-build" && cd "$WORK/xlsxwriter-build"
  cmake -S "$src" -B . -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN_FILE" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DBUILD_SHARED_LIBS=OFF -DZLIB_ROOT="$PREFIX" \
    -DZLIB_LIBRARY="$PREFIX/lib/libz.a" -DZLIB_INCLUDE_DIR="$PREFIX/include"
  cmake --build . --parallel "$JOBS"
  cmake --install .
  cat > "$PREFIX/lib/pkgconfig/xlsxwriter.pc" <<PC
prefix=\${pcfiledir}/../..
Name: xlsxwriter
Description: A C library for creating Excel XLSX files
Version: 1.1.4
Libs: -L\${prefix}/lib -lxlsxwriter -lz
Cflags: -I\${prefix}/include
PC
}

build_mpg123() {
  local src; src=$(source_of mpg123)
  # The decoding library alone (not the player nor its output library), static: linked into the
  # program, no DLL to ship. It calls shlwapi, a part of Windows (see CMakeLists.txt).
  rm -rf "$WORK/mpg123-build" && mkdir -p "$WORK/mpg123-build" && cd "$WORK/mpg123-build"
  "$src/configure" --host=$HOST --prefix="$PREFIX" --enable-static --disable-shared
  make -j"$JOBS" src/libmpg123/libmpg123.la
  install -m644 src/libmpg123/.libs/libmpg123.a "$PREFIX/lib/"
  install -m644 src/libmpg123/mpg123.h "$src/src/libmpg123/fmt123.h" "$PREFIX/include/"
  install -m644 libmpg123.pc "$PREFIX/lib/pkgconfig/"
}

build_translations() {
  # Qt's own texts in Chinese: the .qm files are the same on every platform.
  mkdir -p "$PREFIX/qt/translations"
  cp /usr/share/qt6/translations/qtbase_zh_CN.qm /usr/share/qt6/translations/qtmultimedia_zh_CN.qm "$PREFIX/qt/translations/"
}

main() {
  step qtbase build_qtbase
  step shadertools build_shadertools
  step multimedia build_multimedia
  step zlib build_zlib
  step openssl build_openssl
  step sqlcipher build_sqlcipher
  step quazip build_quazip
  step xlsxwriter build_xlsxwriter
  step translations build_translations
  step mpg123 build_mpg123
}

# Read whole before anything runs.
main "$@"
exit
