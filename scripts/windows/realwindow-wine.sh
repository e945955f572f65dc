#!/usr/bin/env bash
# Under Wine, with DISPLAY set and the Wine server running (test-windows.sh does both):
# 1. the installer installs silently, the installed program answers --version, and its
#    uninstaller keeps the user's Data folder;
# 2. a Data folder as a Windows installation leaves it, made on Linux (database keyed with the
#    passphrase, Config.ini in GBK with CRLF, pictures and music with Chinese names), opens in the
#    portable Windows build in a real window, where three presses of space draw three winners;
# 3. Linux's --verify-record and the sqlcipher shell read what the Windows program stored.
# Usage: realwindow-wine.sh WIN_BUILD LINUX_BUILD
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/env.sh"
WIN=$1
LINUX=$2
RUN="$HERE/wine-run.sh"
KEY=$(sed -n 's/^LUCKYDRAW_DB_KEY:STRING=//p' "$LINUX/CMakeCache.txt")
VERSION=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$WIN/CMakeCache.txt")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "realwindow-wine: $*" >&2; exit 1; }
# The packaged program runs on its own DLLs and plug-ins only.
bare() { env -u QT_PLUGIN_PATH WINEPATH= WINEDEBUG=-all /usr/lib/wine/wine64 "$@"; }

# 1. The installer.
bare "$WIN/luckydraw-setup-$VERSION.exe" /S || fail "the installer failed"
installed="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/Programs/luckydraw"
[ -d "$installed" ] || installed=$(find "$WINEPREFIX/drive_c/users" -maxdepth 5 -type d -path '*Programs/luckydraw' | head -n 1)
[ -f "$installed/bin/luckydraw.exe" ] || fail "nothing installed"
bare "$installed/bin/luckydraw.exe" --version > "$work/version" 2>&1 || true
grep -q "luckydraw" "$work/version" || fail "the installed program did not answer --version: $(cat "$work/version")"
appdata=$(find "$WINEPREFIX/drive_c/users" -maxdepth 3 -type d -path '*AppData/Roaming' | head -n 1)
mkdir -p "$appdata/luckydraw/Data" && echo "mine" > "$appdata/luckydraw/Data/keep.txt"
bare "$installed/uninstall.exe" /S || fail "the uninstaller failed"
for _ in $(seq 1 50); do [ -e "$installed/bin/luckydraw.exe" ] || break; sleep 0.2; done
[ ! -e "$installed/bin/luckydraw.exe" ] || fail "the uninstaller left the program"
[ -f "$appdata/luckydraw/Data/keep.txt" ] || fail "the uninstaller removed the user's Data"
echo "installer: installed silently, --version answered, uninstalled keeping the user's Data"

# 2. A Windows-style Data folder made on Linux, beside the portable program.
app="$work/抽奖 程序"
cp -r "$WIN/package/luckydraw-$VERSION" "$app"
"$LINUX/luckydraw-mkdata" "$app/Data"
sqlcipher "$app/Data/Data.dll" >/dev/null <<SQL
PRAGMA key='$KEY';
insert into tb_Prize(Title, AllNum, PerNum, PrizeTitle, PicName, Sort) values('三等奖', 3, 3, '保温杯', '保温杯.jpg', 1);
insert into tb_Name(Title) values('张三'), ('李四'), ('王五'), ('赵六'), ('钱七'), ('孙八');
SQL
rm "$app/Data/抽奖音乐/Start/worldcup.mp3"
convert -size 64x64 xc:orange "$app/Data/奖品图片/保温杯.jpg"
convert -size 320x200 gradient:navy-black "$app/Data/背景图片/舞台 背景.jpg"
printf '[Main]\r\nMainTitle=二〇二六年会抽奖\r\nSubTitle=三等奖\r\nBackgroundPic=舞台 背景.jpg\r\n' |
  iconv -f UTF-8 -t GBK > "$app/Data/Config.ini"
config_before=$(md5sum < "$app/Data/Config.ini")

"$RUN" "$app/luckydraw.exe" >/dev/null 2>&1 &
pid=$!
# The windows on screen, not those only made: one is focused and answered once it is mapped.
shown() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null || true; }
win=""
deadline=$((SECONDS + 60))
until win=$(shown 瑞澜抽奖软件 | head -n 1); [ -n "$win" ]; do
  [ "$SECONDS" -lt "$deadline" ] || { kill $pid; fail "no window titled 瑞澜抽奖软件 under Wine"; }
  sleep 0.2
done
# Wine plays no sound file, and the rolling music is missing besides: the program says so in the
# stage's bottom strip, never in a box, so each press below is the draw's.
no_box() { [ -z "$(shown 错误)" ] || { kill $pid; fail "an error box came over the stage"; }; }
# The operator's pace: the slide-in has ended before the first press, and a stop is taken only
# once the names have rolled for the minimum time.
sleep 3
import -window root "$WIN/wine-stage.png" 2>/dev/null || true
for press in 1 2 3; do # the prize, start, stop
  no_box
  timeout 10 xdotool windowfocus --sync "$win" 2>/dev/null || true
  xdotool key space
  sleep 2
done
no_box
import -window root "$WIN/wine-winners.png" 2>/dev/null || true
kill $pid 2>/dev/null || true
/usr/lib/wine/wineserver -k 2>/dev/null || true
wait $pid 2>/dev/null || true
/usr/lib/wine/wineserver -p </dev/null >/dev/null 2>&1 || true

# 3. Linux reads what Windows stored.
winners=$(printf "PRAGMA key='%s';\nselect count(*) from tb_Name where PrizeID is not null;\n" "$KEY" |
  sqlcipher "$app/Data/Data.dll" | tail -n 1)
[ "$winners" = 3 ] || fail "the Windows program stored $winners winners, not 3"
"$LINUX/luckydraw" --data "$app/Data" --verify-record >/dev/null || fail "Linux's --verify-record refused the record"
[ "$(md5sum < "$app/Data/Config.ini")" = "$config_before" ] || fail "a start rewrote Config.ini"
# And a database made on Windows (the build's, by luckydraw-mkdata.exe) opens on Linux.
tables=$(printf "PRAGMA key='%s';\nselect count(*) from sqlite_master where name in ('tb_Prize', 'tb_Name');\n" "$KEY" |
  sqlcipher "$WIN/Data/Data.dll" | tail -n 1)
[ "$tables" = 2 ] || fail "Linux cannot read the database the Windows build made"
echo "real window under Wine: a Linux-made Data folder opened, three winners drawn and stored, read back on Linux"
