#!/usr/bin/env bash
# Gathers the Windows program with everything it loads (DLLs found by walking their imports, the
# Qt plug-ins it needs, Qt's Chinese translations, the Data folder's template) and makes the
# NSIS installer and the portable .zip. Usage: package.sh BUILD_DIR
set -euo pipefail
. "$(dirname "$0")/env.sh"
# makensis and zip need a UTF-8 locale for the Chinese names (makensis crashes without one).
export LC_ALL=C.UTF-8
HERE=$(cd "$(dirname "$0")" && pwd)
BUILD=$(cd "$1" && pwd)
VERSION=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")
STAGE=$BUILD/package/luckydraw
rm -rf "$BUILD/package" && mkdir -p "$STAGE/bin" "$STAGE/share/luckydraw/Data"
QT=$LUCKYDRAW_WIN_PREFIX/qt
SEARCH=("$QT/bin" "$LUCKYDRAW_WIN_PREFIX/bin" /usr/lib/gcc/x86_64-w64-mingw32/12-posix /usr/x86_64-w64-mingw32/lib)

cp "$BUILD/luckydraw.exe" "$BUILD/luckydraw-xlsx.exe" "$STAGE/bin/"
for p in platforms/qwindows.dll styles/qwindowsvistastyle.dll imageformats/qjpeg.dll imageformats/qgif.dll \
         imageformats/qico.dll multimedia/windowsmediaplugin.dll; do
  mkdir -p "$STAGE/bin/plugins/$(dirname "$p")"
  cp "$QT/plugins/$p" "$STAGE/bin/plugins/$p"
done
mkdir -p "$STAGE/bin/translations"
cp /usr/share/qt6/translations/qtbase_zh_CN.qm "$STAGE/bin/translations/"
printf '[Paths]\nPrefix = .\nPlugins = plugins\nTranslations = translations\n' > "$STAGE/bin/qt.conf"

# Every DLL that something in bin/ imports and that is not part of Windows.
declare -A seen=()
queue=("$STAGE"/bin/*.exe $(find "$STAGE/bin/plugins" -name '*.dll'))
while [ ${#queue[@]} -gt 0 ]; do
  file=${queue[0]}; queue=("${queue[@]:1}")
  for dll in $(x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p'); do
    key=${dll,,}
    [ -n "${seen[$key]:-}" ] && continue
    seen[$key]=1
    for dir in "${SEARCH[@]}"; do
      if [ -e "$dir/$dll" ]; then
        cp "$dir/$dll" "$STAGE/bin/"
        queue+=("$STAGE/bin/$dll")
        break
      fi
    done
  done
done
x86_64-w64-mingw32-strip --strip-unneeded "$STAGE"/bin/*.exe "$STAGE"/bin/*.dll $(find "$STAGE/bin/plugins" -name '*.dll')

# The Data folder's template: picture folders, our own cues and the settings a new event starts
# with; the database is made on first start.
cp -r "$BUILD/Data/抽奖音乐" "$STAGE/share/luckydraw/Data/"
mkdir -p "$STAGE/share/luckydraw/Data/奖品图片" "$STAGE/share/luckydraw/Data/背景图片"
cp "$HERE/../../resources/Config.ini" "$STAGE/share/luckydraw/Data/"
cp "$BUILD/luckydraw.ico" "$STAGE/luckydraw.ico"

# The installer: per user, no administrator rights, Chinese pages.
makensis -V2 -DVERSION="$VERSION" -DSTAGE="$STAGE" -DOUT="$BUILD/luckydraw-setup-$VERSION.exe" "$HERE/installer.nsi"

# The portable build: the program with a Data folder beside it, as on a USB stick.
PORTABLE=$BUILD/package/luckydraw-$VERSION
mkdir -p "$PORTABLE"
cp -r "$STAGE/bin/." "$PORTABLE/"
cp -r "$STAGE/share/luckydraw/Data" "$PORTABLE/Data"
rm -f "$BUILD/luckydraw-$VERSION.zip"
(cd "$BUILD/package" && zip -qr "$BUILD/luckydraw-$VERSION.zip" "luckydraw-$VERSION")
ls -la "$BUILD/luckydraw-setup-$VERSION.exe" "$BUILD/luckydraw-$VERSION.zip"
