#!/usr/bin/env bash
# Synthesises the program's four sound cues with sox into the given music folder:
#   Start/ExeRun.mp3   a short fanfare when the stage opens
#   Start/worldcup.mp3 a lively loop of a few seconds while names roll
#   end/end.mp3        a short closing chord when a round stops
#   背景音乐1.mp3      a calm loop under the results board
# Files that already exist are kept.
set -euo pipefail
out=${1:?usage: make-sounds.sh MUSIC_FOLDER}
mkdir -p "$out/Start" "$out/end"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
rate=44100

# note NAME SECONDS WAVE FREQ [FREQ...]: one note (or chord) with a soft attack and release.
note() {
  local name=$1 len=$2 wave=$3; shift 3
  local parts=()
  for f in "$@"; do parts+=("$wave" "$f"); done
  sox -n -r $rate -c 2 -b 16 "$tmp/$name.wav" synth "$len" "${parts[@]}" \
    gain -n -6 fade q 0.01 "$len" "$(awk -v l="$len" 'BEGIN{printf "%.3f", l*0.3}')"
}

join() { # join OUT IN...
  local target=$1; shift
  local inputs=()
  for n in "$@"; do inputs+=("$tmp/$n.wav"); done
  sox "${inputs[@]}" "$tmp/$target.wav"
}

mp3() { # mp3 WAV TARGET
  [ -e "$2" ] || sox "$tmp/$1.wav" -C 128 "$2"
}

# Fanfare: a rising major arpeggio ending on a held chord.
note f1 0.18 square 523.25
note f2 0.18 square 659.25
note f3 0.18 square 783.99
note f4 0.9 sawtooth 523.25 659.25 783.99 1046.5
join fanfare f1 f2 f3 f4
mp3 fanfare "$out/Start/ExeRun.mp3"

# Rolling loop: a quick bouncing figure, four bars of eighth notes.
seq=()
i=0
for f in 392 523.25 659.25 523.25 440 587.33 698.46 587.33 392 523.25 659.25 783.99 659.25 523.25 587.33 493.88; do
  note "r$i" 0.125 square "$f"
  seq+=("r$i"); i=$((i+1))
done
join bar "${seq[@]}"
join roll bar bar
mp3 roll "$out/Start/worldcup.mp3"

# End cue: a bright chord, struck once.
note endchord 1.4 triangle 523.25 659.25 783.99 1046.5
mp3 endchord "$out/end/end.mp3"

# Calm loop: slow sine chords, C - Am - F - G.
note c1 2 sine 261.63 329.63 392
note c2 2 sine 220 261.63 329.63
note c3 2 sine 174.61 220 261.63
note c4 2 sine 196 246.94 293.66
join calm c1 c2 c3 c4
mp3 calm "$out/背景音乐1.mp3"
