#!/usr/bin/env bash
# Converts one large 16-bit stereo WAV with Varnek's codecs (bench_formats) and with sox,
# in the same run, and prints MB/s of the source file for each. Usage:
#   bench/formats_vs_sox.sh [megabytes]      (default 100; needs sox)
set -euo pipefail
cd "$(dirname "$0")/.."
mb=${1:-100}
B=build/bench-release
cmake -S . -B "$B" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEK_UI=OFF >/dev/null
cmake --build "$B" --target bench_formats >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
src=$work/src.wav
sox -n -r 44100 -c 2 -b 16 "$src" synth "$(( mb * 1024 * 1024 / 176400 ))" sine 100-9000 gain -3
bytes=$(stat -c %s "$src")
rate() { awk -v b="$bytes" -v s="$1" 'BEGIN { printf "%9.1f", b / 1048576 / s }'; }
timed() {
  local t0 t1
  t0=$(date +%s.%N); "$@" >/dev/null 2>&1; t1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }'
}
echo "== sox (MB/s of the source)"
printf "%-14s %s\n" "cat" "$(rate "$(timed cat "$src")")"
printf "%-14s %s\n" "load wav16" "$(rate "$(timed sox "$src" -t null -)")"
printf "%-14s %s\n" "au u-law" "$(rate "$(timed sox "$src" -e u-law "$work/o.au")")"
printf "%-14s %s\n" "wav 8-bit" "$(rate "$(timed sox "$src" -e unsigned -b 8 "$work/o.wav")")"
printf "%-14s %s\n" "aiff" "$(rate "$(timed sox "$src" "$work/o.aiff")")"
printf "%-14s %s\n" "hcom 22050" "$(rate "$(timed sox "$src" -r 22050 -c 1 "$work/o.hcom")")"
echo "== varnek"
VARNEK_BENCH_MB=$mb TMPDIR=$work "$B/bench/bench_formats" --benchmark_counters_tabular=true 2>/dev/null |
  awk '/^BM_/ { for (i = 1; i <= NF; ++i) if ($i ~ /\/s$/) { printf "%-22s %s %s\n", $1, $(i-1), $i } }'
