#!/usr/bin/env bash
# Effect engine throughput beside sox doing the nearest equivalent on the same data.
#
#   bench/effects_vs_sox.sh [BUILD_DIR]     (default: build/bench-release)
#
# The 10-minute 44.1 kHz stereo test signal is made by sox, handed to bench_effects as raw
# values, and given to sox as WAV. Caveat: the algorithms differ. sox "vol" and "reverse"
# do the same job; sox "echo" is a feed-forward delay line (ours is recursive and measures
# its tail in a second pass); sox "speed" and "rate" use a band-limited resampler, ours
# interpolates linearly. sox's times also include reading the WAV file; both run on one core.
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
VARNEK_BENCH_INPUT="$work/in.raw" taskset -c 0 "$build/bench/bench_effects" 2>/dev/null | grep '^BM_'

echo
echo "== sox on the same data, single-threaded =="
run_sox() {
  local name=$1; shift
  local start end
  start=$(date +%s.%N)
  taskset -c 0 sox --single-threaded "$work/in.wav" -n "$@"
  end=$(date +%s.%N)
  awk -v n="$name" -v v="$values" -v s="$start" -v e="$end" \
    'BEGIN { t = e - s; printf "%-22s %8.1f ms   %8.1fM values/s\n", n, t * 1000, v / t / 1e6 }'
}
run_sox "sox (read only)"
run_sox "sox vol 0.7" vol 0.7
run_sox "sox reverse" reverse
run_sox "sox echo" echo 0.8 0.9 250 0.5
run_sox "sox speed 2" speed 2
run_sox "sox rate 22050" rate 22050
run_sox "sox rate 48000" rate 48000
