#!/usr/bin/env bash
# Effect engine throughput beside sox doing the nearest equivalent on the same data.
#
#   bench/effects_vs_sox.sh [BUILD_DIR]     (default: build/bench-release)
#
# The 10-minute 44.1 kHz stereo test signal is made by sox, handed to bench_effects as raw
# values, and given to sox as WAV. Caveat: the algorithms differ. sox "vol" and "reverse"
# do the same job, and so do the filters (ours: two or four Butterworth sections; sox: as
# many of its second-order sections); sox "echo" is a feed-forward delay line (ours is
# recursive, in one pass whose output grows for the tail); sox "speed" and "rate" use a
# band-limited resampler, ours interpolates linearly. sox's times also include reading the
# WAV file; both run on one core. The last lines put the echoes side by side: our time ÷
# sox's (below 1 = faster than sox).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/bench-release}
command -v sox >/dev/null || { echo "sox is not installed" >&2; exit 1; }

if [ ! -x "$build/bench/bench_effects" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" --target bench_effects >/dev/null
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sox -n -r 44100 -c 2 -b 16 -e signed-integer "$work/in.wav" synth 600 sine 440 sine 660 vol 0.4
sox "$work/in.wav" -t raw -e signed-integer -b 16 -L "$work/in.raw"
values=$((600 * 44100 * 2))

echo "== varnek engines (values per second) =="
ours=$(VARNEK_BENCH_INPUT="$work/in.raw" taskset -c 0 "$build/bench/bench_effects" 2>/dev/null | grep '^BM_')
echo "$ours"

echo
echo "== sox on the same data, single-threaded =="
run_sox() {
  local name=$1; shift
  local start end
  start=$(date +%s.%N)
  taskset -c 0 sox --single-threaded "$work/in.wav" -n "$@"
  end=$(date +%s.%N)
  awk -v n="$name" -v v="$values" -v s="$start" -v e="$end" \
    'BEGIN { t = e - s; printf "%-22s %8.1f ms   %8.1fM values/s\n", n, t * 1000, v / t / 1e6 }' |
    tee -a "$work/sox.txt"
}
run_sox "sox (read only)"
run_sox "sox vol 0.7" vol 0.7
run_sox "sox reverse" reverse
run_sox "sox lowpass x2" lowpass 4000 lowpass 4000
run_sox "sox band 4 sections" highpass 500 highpass 500 lowpass 3000 lowpass 3000
run_sox "sox echo" echo 0.8 0.9 250 0.5
run_sox "sox echo 4 taps" echo 0.8 0.9 100 0.4 200 0.25 300 0.15 400 0.1
run_sox "sox speed 2" speed 2
run_sox "sox rate 22050" rate 22050
run_sox "sox rate 48000" rate 48000

echo
echo "== echo beside sox (our time / sox's) =="
ratio() {
  local bm=$1 sx=$2 a b
  a=$(echo "$ours" | awk -v n="$bm/" 'index($1, n) == 1 { print $2 }')
  b=$(awk -v n="$sx" '{ name = $1; for (i = 2; $i != "" && $(i + 1) != "ms"; i++) name = name " " $i;
                        if (name == n) print $(i) }' "$work/sox.txt")
  awk -v n="$bm" -v a="$a" -v b="$b" 'BEGIN { printf "%-10s %8.1f ms  sox %8.1f ms  ratio %.2f\n", n, a, b, a / b }'
}
ratio BM_Echo "sox echo"
ratio BM_Echo4 "sox echo 4 taps"
