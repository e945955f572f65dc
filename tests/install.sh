#!/usr/bin/env bash
# Installs the build into a temporary root (DESTDIR), makes the installed program folder
# read-only, and starts the installed program: it makes the user's Data folder from the shipped
# template, keeps what is there on a second start, and answers its command line.
set -uo pipefail
build=$1
tmp=$(mktemp -d)
trap 'chmod -R u+w "$tmp"; rm -rf "$tmp"' EXIT
fail() { echo "install check: $*"; exit 1; }
DESTDIR="$tmp/root" cmake --install "$build" --prefix /usr >/dev/null || fail "cmake --install failed"
prog="$tmp/root/usr/bin/luckydraw"
[ -x "$prog" ] || fail "no installed program"
[ -x "$tmp/root/usr/bin/luckydraw-xlsx" ] || fail "no installed xlsx writer"
[ -f "$tmp/root/usr/share/applications/luckydraw.desktop" ] || fail "no menu entry"
[ -f "$tmp/root/usr/share/icons/hicolor/256x256/apps/luckydraw.png" ] || fail "no icon"
[ ! -e "$tmp/root/usr/bin/Data" ] || fail "a Data folder beside the installed program"
chmod -R a-w "$tmp/root"
export HOME="$tmp/home" XDG_DATA_HOME="$tmp/home/share" QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
mkdir -p "$HOME"
"$prog" --version | grep -q "luckydraw" || fail "--version"
"$prog" --help | grep -q -- "--data" || fail "--help"
"$prog" --no-such-option >/dev/null 2>&1; [ $? -eq 2 ] || fail "an unknown option must exit with 2"
"$prog" --data "$tmp/missing" --verify-record >/dev/null 2>"$tmp/err"; rc=$?
[ $rc -ne 0 ] && grep -q "不存在" "$tmp/err" || fail "--data with a missing folder must say so"
touch "$tmp/a-file"
"$prog" --data "$tmp/a-file" --verify-record >/dev/null 2>"$tmp/err"; rc=$?
[ $rc -ne 0 ] && grep -q "是一个文件" "$tmp/err" || fail "--data with a file must say it is a file"
# A record check before the first start says there is nothing yet, and makes no Data folder.
"$prog" --verify-record >/dev/null 2>"$tmp/err" && fail "--verify-record before any start must fail"
grep -q "不存在" "$tmp/err" || fail "--verify-record before any start must say the folder does not exist"
[ ! -e "$XDG_DATA_HOME/luckydraw" ] || fail "--verify-record made the user's Data folder"
# First start: the user's Data folder, made from the template, with the database.
timeout 8 "$prog" >/dev/null 2>&1
data="$XDG_DATA_HOME/luckydraw/Data"
[ -f "$data/Data.dll" ] || fail "no database in $data"
[ -f "$data/抽奖音乐/end/end.mp3" ] || fail "the template's cues were not copied"
sum=$(md5sum < "$data/Data.dll")
echo "keep me" > "$data/抽奖音乐/end/end.mp3"
# Second start: nothing is overwritten, and the record check finds the same folder.
timeout 8 "$prog" >/dev/null 2>&1
[ "$(cat "$data/抽奖音乐/end/end.mp3")" = "keep me" ] || fail "an existing file was overwritten"
[ "$(md5sum < "$data/Data.dll")" = "$sum" ] || fail "the database was replaced"
"$prog" --verify-record >/dev/null || fail "--verify-record on the user's Data folder"
"$prog" --data "$data" --verify-record >/dev/null || fail "--data with the user's folder"
echo "installed program: user Data folder made and kept, command line answered"
