#!/usr/bin/env bash
# The libsndfile types against the tools users compare with, side by side in one run: a
# 10-minute stereo file loaded by a batch run against `sox x.flac -n` (FLAC) and
# `ffmpeg -i x -f null -` (MP3, Ogg Vorbis), and 10 minutes saved as FLAC against
# `sox x.wav x.flac`; then the small WAV-to-AU batch run, which never loads libsndfile.
# Best of three runs each, in seconds. Usage: bench/sndfile_vs_tools.sh [seconds] (600)
set -euo pipefail
cd "$(dirname "$0")/.."
len=${1:-600}
U=build/bench-ui
cmake -S . -B "$U" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEK_TESTS=OFF -DVARNEK_BENCH=OFF >/dev/null
cmake --build "$U" --target varnek >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_CONFIG_HOME=$work
V="$U/src/varnek"
x=$work/x
sox -n -r 44100 -c 2 -b 16 "$x.wav" synth "$len" sine 100-9000 sine 300-5000 gain -3
sox "$x.wav" "$x.flac"
ffmpeg -nostdin -loglevel error -i "$x.wav" -b:a 192k "$x.mp3"
ffmpeg -nostdin -loglevel error -i "$x.wav" -c:a libvorbis -q:a 5 "$x.ogg"
printf "call file 'SAVE', '%s'\n" "$work/v.flac" > "$work/flac.cmd"
printf "call file 'SAVE', '%s'\n" "$work/one.au" > "$work/one.cmd"
sox -n -r 22050 -c 1 -b 16 "$work/small.wav" synth 1 sine 440
timed() {
  local t0 t1
  t0=$(date +%s.%N); "$@" >/dev/null 2>&1; t1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }'
}
best() {
  local b=999999 t
  for _ in 1 2 3; do
    rm -f "$work"/v.* "$work"/s.flac "$work"/one.au "$work"/sone.au
    t=$(timed "$@")
    b=$(awk -v a="$b" -v c="$t" 'BEGIN { print (c < a) ? c : a }')
  done
  echo "$b"
}
row() { awk -v n="$1" -v v="$2" -v t="$3" -v w="$4" \
  'BEGIN { printf "%-26s varnek %7.3f  %-6s %7.3f  ratio %.2f\n", n, v, w, t, v / t }'; }
echo "== ${len} s of stereo 44100 Hz (seconds, best of three)"
row "load FLAC" "$(best "$V" --batch "$x.flac")" "$(best sox "$x.flac" -n)" sox
row "load MP3 192k" "$(best "$V" --batch "$x.mp3")" \
  "$(best ffmpeg -nostdin -i "$x.mp3" -f null -)" ffmpeg
row "load Ogg Vorbis q5" "$(best "$V" --batch "$x.ogg")" \
  "$(best ffmpeg -nostdin -i "$x.ogg" -f null -)" ffmpeg
row "save as FLAC (from WAV)" "$(best "$V" --batch "$x.wav" "$work/flac.cmd")" \
  "$(best sox "$x.wav" "$work/s.flac")" sox
echo "== one small WAV to AU in a batch run (seconds)"
row "small WAV to AU" "$(best "$V" --batch "$work/small.wav" "$work/one.cmd")" \
  "$(best sox "$work/small.wav" -e u-law "$work/sone.au")" sox
LD_DEBUG=libs "$V" --batch "$work/small.wav" "$work/one.cmd" 2>&1 >/dev/null |
  grep -q libsndfile && echo "libsndfile WAS loaded by the small run" ||
  echo "libsndfile not loaded by the small run"
