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

# The batch job users run: a 10-minute stereo WAV to AU u-law, AIFF and 8-bit raw in one
# script, against sox doing the three conversions, side by side; then one small file
# converted by a batch run (its start-up and exit) against sox (to u-law, as the run saves it,
# and as sox saves it by itself), and the program's bare start and exit (--version) beside
# it. A batch run that shows no window never loads Qt, nor the audio library. Best of
# three runs each.
U=build/bench-ui
cmake -S . -B "$U" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEK_TESTS=OFF -DVARNEK_BENCH=OFF >/dev/null
cmake --build "$U" --target varnek >/dev/null
export HOME=$work XDG_CONFIG_HOME=$work QT_QPA_PLATFORM=offscreen
ten=$work/ten.wav
sox -n -r 44100 -c 2 -b 16 "$ten" synth 600 sine 100-9000 gain -3
cat > "$work/conv.cmd" <<CMD
/* one source, three targets */
call file 'SAVE', '$work/v.au'
call file 'SAVE', '$work/v.aif'
call file 'SAVE', '$work/v.ub'
CMD
cat > "$work/one.cmd" <<CMD
/* one small conversion */
call file 'SAVE', '$work/one.au'
CMD
sox -n -r 22050 -c 1 -b 16 "$work/small.wav" synth 1 sine 440
best() {
  local b=999999 t
  for _ in 1 2 3; do
    rm -f "$work"/v.* "$work"/s.* "$work"/one.* "$work"/sone.*
    t=$(timed "$@")
    b=$(awk -v a="$b" -v c="$t" 'BEGIN { print (c < a) ? c : a }')
  done
  echo "$b"
}
soxjob() {
  sox "$ten" -e u-law "$work/s.au" && sox "$ten" "$work/s.aif" &&
    sox "$ten" -e unsigned -b 8 -t raw "$work/s.ub"
}
vj=$(best "$U/src/varnek" --batch "$ten" "$work/conv.cmd")
sj=$(best soxjob)
# A run of a few milliseconds is timed 50 times in a row (the time stamps cost about as much
# as the run), each run writing a new file; the best of three such rounds, per run.
mkdir -p "$work/cmds"
for i in $(seq 50); do
  printf "call file 'SAVE', '%s'\n" "$work/one.$i.au" > "$work/cmds/one$i.cmd"
done
varnek50() {
  for i in $(seq 50); do "$U/src/varnek" --batch "$work/small.wav" "$work/cmds/one$i.cmd"; done
}
sox50() { for i in $(seq 50); do sox "$work/small.wav" "$@" "$work/sone.$i.au"; done; }
version50() { for _ in $(seq 50); do "$U/src/varnek" --version; done; }
per_run() { awk -v t="$1" 'BEGIN { print t / 50 }'; }
v1=$(per_run "$(best varnek50)")
s1=$(per_run "$(best sox50 -e u-law)")
s0=$(per_run "$(best sox50)")
vv=$(per_run "$(best version50)")
echo "== batch job: 10-minute stereo WAV to AU u-law, AIFF, 8-bit raw (seconds)"
awk -v v="$vj" -v s="$sj" 'BEGIN { printf "varnek %8.3f  sox %8.3f  ratio %.2f\n", v, s, v / s }'
echo "== one small conversion in a batch run (milliseconds)"
awk -v v="$v1" -v s="$s1" 'BEGIN { printf "varnek %6.2f  sox u-law %6.2f  ratio %.2f\n", v * 1e3, s * 1e3, v / s }'
awk -v v="$v1" -v s="$s0" 'BEGIN { printf "varnek %6.2f  sox as is %6.2f  ratio %.2f\n", v * 1e3, s * 1e3, v / s }'
awk -v v="$vv" 'BEGIN { printf "varnek --version alone %6.2f\n", v * 1e3 }'
