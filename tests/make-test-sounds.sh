#!/usr/bin/env bash
# Short cue files for the tests: each a fraction of a second, so that looping shows quickly.
set -euo pipefail
out=${1:?usage: make-test-sounds.sh FOLDER}
mkdir -p "$out/Start" "$out/end"
tone() { sox -n -r 22050 -c 1 "$2" synth "$1" sine 660 gain -n -12 2>/dev/null; }
tone 0.2 "$out/Start/ExeRun.mp3"
tone 0.3 "$out/Start/worldcup.mp3"
tone 0.2 "$out/end/end.mp3"
tone 0.3 "$out/背景音乐1.mp3"
