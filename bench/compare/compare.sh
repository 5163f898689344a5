#!/usr/bin/env bash
# qzbench against minimodem, both as whole processes on the same files.
#
#   bench/compare/compare.sh [BUILD_DIR [RUNS [CORE]]]
#
# Makes two 10-minute recordings of the same 45.45-baud five-bit RTTY text,
# one from qzbench's transmitter and one from minimodem's, each put at half
# scale with Gaussian noise of the same power as the signal (0 dB SNR over
# the whole 4 kHz band, qz_noise), and a 1-minute one. For each recording:
#  - decodes it with `qzbench decode` (the fixed-point engine) and with
#    minimodem, then with the weak-signal decoder (Decoder=1 in a registry of
#    its own; its squelch and AFC are on by default) and with minimodem:
#    once as a warm-up, then RUNS times (default 11) in pairs, qzbench and
#    minimodem alternating, both on one core (`taskset -c CORE`) and both on
#    every core this shell may use, a pair of each in every round;
#  - prints for every row the median wall time and the median CPU time
#    (user + sys) of each program, the throughput ratio (minimodem's wall
#    time over qzbench's) and, for qzbench, its many-core CPU time over its
#    one-core CPU time;
#  - checks that qzbench's text is exactly the reference engine's
#    (qz_decode_text --reference).
# Then encodes the text with `qzbench encode` and with `minimodem --tx` into
# a file, the same way, and compares qzbench decode's peak memory on the 1-
# and 10-minute files.
# qzbench runs with a private, empty registry, so the module's defaults apply:
# 45.45 baud, five-bit ITA2, inverted polarity (mark 2295 Hz, space 2125 Hz).
# CORE defaults to the highest-numbered core this shell may use.
# BUILD_DIR (default: build) is configured as a Release build when it is not
# configured yet; the needed targets are built. minimodem is installed from
# Debian when missing. Exits non-zero when a text differs or memory grows.
set -euo pipefail

repo=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-build}
runs=${2:-11}
case "$build" in /*) ;; *) build="$repo/$build" ;; esac
bin="$build/bin"

if ! command -v minimodem > /dev/null; then
  echo "installing minimodem ..."
  if [ "$(id -u)" -eq 0 ]; then
    apt-get install -y minimodem > /dev/null
  else
    sudo apt-get install -y minimodem > /dev/null
  fi
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
fi
type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
[ "$type" = Release ] || echo "note: $build is a '${type:-default}' build, not Release"
cmake --build "$build" --target qzbench QZ_RTTY qz_noise qz_decode_text qzreg > /dev/null

# The cores this shell may use ("0-14" or "0,2,5-7"), and the one for the
# one-core rows.
allowed=$(taskset -pc $$ | sed 's/.*: //')
core=${3:-$(echo "$allowed" | tr ',' '\n' | sed 's/.*-//' | sort -n | tail -1)}
cores=$(nproc)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QZ_REGISTRY_DIR="$work/registry"
mkdir -p "$QZ_REGISTRY_DIR"
weak_reg="$work/registry-weak"
mkdir -p "$weak_reg"
QZ_REGISTRY_DIR="$weak_reg" "$bin/qzreg" add 'HKLM\Software\Korvalin\QZMode\RTTY' /v Decoder /t REG_DWORD /d 1 /f > /dev/null

# Five-bit RTTY traffic in letters only (no shift frames): every character is
# one 1320-sample frame, and the encoder adds 14 s of idle signal.
make_text() {  # seconds
  awk -v seconds="$1" 'BEGIN {
    split("CQ CQ DE TEST QUICK BROWN FOX JUMPS OVER THE LAZY DOG RYRY KILO WHISKEY", w, " ")
    chars = int((seconds - 14) * 8000 / 1320); n = 0; line = 0; srand(7)
    while (n < chars) {
      word = w[1 + int(rand() * 15)]
      if (n + length(word) + 1 > chars) word = substr("EEEEEEEEEEEEEEEE", 1, chars - n - 1)
      printf "%s ", word; n += length(word) + 1; line += length(word) + 1
      if (line > 60 && n + 2 <= chars) { printf "\r\n"; n += 2; line = 0 }
    }
  }'
}

qz=("$bin/qzbench")
mm_args=(rtty -M 2295 -S 2125 -R 8000)
# Half of full scale: a tone of RMS 16384 / sqrt(2), and noise of that RMS.
noise=(--scale 0.5 --sigma 11585)

for minutes in 1 10; do
  make_text $((minutes * 60)) > "$work/text$minutes.txt"
  "${qz[@]}" encode --module-dir "$bin" -o "$work/clean$minutes.wav" - < "$work/text$minutes.txt"
  "$bin/qz_noise" "$work/clean$minutes.wav" "$work/rec$minutes.wav" "${noise[@]}"
done
minimodem --tx "${mm_args[@]}" -f "$work/mm_clean10.wav" < "$work/text10.txt"
"$bin/qz_noise" "$work/mm_clean10.wav" "$work/mm_rec10.wav" "${noise[@]}" --seed 2

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2fx", a / b }'; }

# time_run FILE WHERE INPUT COMMAND...: appends "wall cpu" in milliseconds
# (cpu = user + sys) of one run of COMMAND, with INPUT as its standard input
# and its output to $work/out, on core $core when WHERE is "one". The shell's
# `time` keyword starts no process of its own, so a timing holds only the
# program measured.
time_run() {
  local file=$1 where=$2 input=$3
  shift 3
  local pin=()
  [ "$where" = one ] && pin=(taskset -c "$core")
  local TIMEFORMAT='%3R %3U %3S'
  { time "${pin[@]}" "$@" < "$input" > "$work/out" 2> /dev/null; } 2> "$work/t"
  awk '{ printf "%d %d\n", $1 * 1000, ($2 + $3) * 1000 }' "$work/t" >> "$file"
}

# pairs NAME INPUT: a warm-up, then RUNS rounds of a pair on one core and a
# pair on every core, of the commands in the arrays qz_cmd and mm_cmd, with
# INPUT as standard input; fills $work/NAME.{qz,mm}.{one,all} and keeps
# qzbench's last output in $work/NAME.txt. A round takes all four runs, so
# that the one-core and every-core figures meet the machine at the same speed
# (which can move minute by minute). Before every run, `before_run` runs
# untimed.
before_run() { :; }
pairs() {
  local name=$1 input=$2
  for where in one all; do
    : > "$work/$name.qz.$where"
    : > "$work/$name.mm.$where"
    before_run
    time_run /dev/null "$where" "$input" "${qz_cmd[@]}"
    before_run
    time_run /dev/null "$where" "$input" "${mm_cmd[@]}"
  done
  for ((i = 0; i < runs; i++)); do
    for where in one all; do
      before_run
      time_run "$work/$name.qz.$where" "$where" "$input" "${qz_cmd[@]}"
      cp "$work/out" "$work/$name.txt"
      before_run
      time_run "$work/$name.mm.$where" "$where" "$input" "${mm_cmd[@]}"
    done
  done
}

# row LABEL NAME: one line per core setting with the medians, then qzbench's
# CPU time on every core over its CPU time on one.
row() {
  local label=$1 name=$2
  for where in one all; do
    local qw qc mw mc setting="1 core"
    qw=$(cut -d' ' -f1 < "$work/$name.qz.$where" | median)
    qc=$(cut -d' ' -f2 < "$work/$name.qz.$where" | median)
    mw=$(cut -d' ' -f1 < "$work/$name.mm.$where" | median)
    mc=$(cut -d' ' -f2 < "$work/$name.mm.$where" | median)
    [ "$where" = all ] && setting="$cores cores"
    printf '%-21s %-9s qzbench %4d ms (CPU %4d ms)   minimodem %4d ms (CPU %4d ms)   throughput %s\n' \
      "$label" "$setting" "$qw" "$qc" "$mw" "$mc" "$(ratio "$mw" "$qw")"
  done
  local one all
  one=$(cut -d' ' -f2 < "$work/$name.qz.one" | median)
  all=$(cut -d' ' -f2 < "$work/$name.qz.all" | median)
  printf '%-21s qzbench CPU time on %d cores over 1 core: %s\n' "$label" "$cores" "$(ratio "$all" "$one")"
}

echo "cores: $cores (one-core rows on core $core), $runs paired runs after a warm-up, medians"
echo "load: $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 minutes)"
status=0
for rec in own mm; do
  file="$work/rec10.wav"
  label="qzbench's transmitter"
  if [ "$rec" = mm ]; then
    file="$work/mm_rec10.wav"
    label="minimodem's transmitter"
  fi
  samples=$((($(stat -c %s "$file") - 46) / 2))
  echo
  echo "recording from $label: $samples samples ($((samples / 8000)) s), 0 dB SNR"
  qz_cmd=("${qz[@]}" decode --module-dir "$bin" "$file")
  mm_cmd=(minimodem --rx "${mm_args[@]}" -q -f "$file")
  pairs "$rec.fixed" /dev/null
  QZ_REGISTRY_DIR=$weak_reg
  pairs "$rec.weak" /dev/null
  QZ_REGISTRY_DIR=$work/registry
  row "decode" "$rec.fixed"
  row "decode, weak decoder" "$rec.weak"
  "$bin/qz_decode_text" --reference "$file" > "$work/reference.txt"
  if cmp -s "$work/$rec.fixed.txt" "$work/reference.txt"; then
    echo "text: qzbench decode equals the reference engine ($(wc -c < "$work/reference.txt") bytes)"
  else
    echo "text: MISMATCH: qzbench decode differs from the reference engine"
    status=1
  fi
done

echo
# Each program writes a new file, as a first run would: replacing the previous
# run's file would add the cost of freeing it to the timing.
qz_cmd=("${qz[@]}" encode --module-dir "$bin" -o "$work/qz_tx.wav" -)
mm_cmd=(minimodem --tx "${mm_args[@]}" -f "$work/mm_tx.wav")
before_run() { rm -f "$work/qz_tx.wav" "$work/mm_tx.wav"; }
pairs encode "$work/text10.txt"
row "encode" encode

rss() { /usr/bin/time -f %M "${qz[@]}" decode --module-dir "$bin" "$1" 2>&1 > /dev/null | tail -1; }
rss1=$(rss "$work/rec1.wav")
rss10=$(rss "$work/rec10.wav")
echo "memory: qzbench decode peak RSS: 1 min $rss1 KiB, 10 min $rss10 KiB"
if [ $((rss10 - rss1)) -gt 1024 ]; then
  echo "memory: GROWS with the file length"
  status=1
fi
exit $status
