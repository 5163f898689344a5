#!/usr/bin/env bash
# qzbench against minimodem, both as whole processes on the same files.
#
#   bench/compare/compare.sh [BUILD_DIR [RUNS]]
#
# Makes a 10-minute recording of 45.45-baud five-bit RTTY (qzbench encode of
# a generated text, then qz_noise: half scale and Gaussian noise) and a
# 1-minute one, then
#  - decodes the 10-minute file RUNS times (default 9) with `qzbench decode`
#    and with minimodem, alternating, and prints the median wall times and
#    their ratio; the same again with the weak-signal decoder (Decoder=1 in a
#    registry of its own);
#  - checks that qzbench's text is exactly the reference engine's
#    (qz_decode_text --reference) for that file;
#  - compares qzbench decode's peak memory on the 1- and 10-minute files;
#  - encodes the same long text RUNS times with `qzbench encode` and with
#    `minimodem --tx` into a file, alternating, with medians and ratio.
# qzbench runs with a private, empty registry, so the module's defaults apply:
# 45.45 baud, five-bit ITA2, inverted polarity (mark 2295 Hz, space 2125 Hz).
# BUILD_DIR (default: build) is configured as a Release build when it is not
# configured yet; the needed targets are built. minimodem is installed from
# Debian when missing. Exits non-zero when the texts differ or memory grows.
set -euo pipefail

repo=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-build}
runs=${2:-9}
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

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QZ_REGISTRY_DIR="$work/registry"
mkdir -p "$QZ_REGISTRY_DIR"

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

# Times are read as tN=${EPOCHREALTIME//[.,]/}000: the wall clock in nanoseconds
# (microsecond resolution), taken without starting a process or subshell, so
# that a timing holds only the program measured.
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ms() { awk -v ns="$1" 'BEGIN { printf "%.1f ms", ns / 1e6 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2fx", a / b }'; }

qz=("$bin/qzbench")
mm_args=(rtty -M 2295 -S 2125 -R 8000)

for minutes in 1 10; do
  make_text $((minutes * 60)) > "$work/text$minutes.txt"
  "${qz[@]}" encode --module-dir "$bin" -o "$work/clean$minutes.wav" - < "$work/text$minutes.txt"
  "$bin/qz_noise" "$work/clean$minutes.wav" "$work/rec$minutes.wav" --scale 0.5 --sigma 3000
done
long="$work/rec10.wav"
samples=$((($(stat -c %s "$long") - 46) / 2))
echo "recording: $samples samples ($((samples / 8000)) s), $(wc -c < "$work/text10.txt") characters"

# Decode, alternating.
: > "$work/qz_dec"
: > "$work/mm_dec"
for ((i = 0; i < runs; i++)); do
  t0=${EPOCHREALTIME//[.,]/}000
  "${qz[@]}" decode --module-dir "$bin" "$long" > "$work/qz.txt"
  t1=${EPOCHREALTIME//[.,]/}000
  minimodem --rx "${mm_args[@]}" -q -f "$long" > "$work/mm.txt" 2> /dev/null
  t2=${EPOCHREALTIME//[.,]/}000
  echo $((t1 - t0)) >> "$work/qz_dec"
  echo $((t2 - t1)) >> "$work/mm_dec"
done
qz_dec=$(median < "$work/qz_dec")
mm_dec=$(median < "$work/mm_dec")
echo "decode  qzbench   $(ms "$qz_dec")   minimodem $(ms "$mm_dec")   qzbench throughput $(ratio "$mm_dec" "$qz_dec") minimodem's"

# The same with the weak-signal decoder, chosen in a registry of its own.
weak_reg="$work/registry-weak"
mkdir -p "$weak_reg"
QZ_REGISTRY_DIR="$weak_reg" "$bin/qzreg" add 'HKLM\Software\Korvalin\QZMode\RTTY' /v Decoder /t REG_DWORD /d 1 /f > /dev/null
: > "$work/qzw_dec"
: > "$work/mmw_dec"
for ((i = 0; i < runs; i++)); do
  t0=${EPOCHREALTIME//[.,]/}000
  QZ_REGISTRY_DIR="$weak_reg" "${qz[@]}" decode --module-dir "$bin" "$long" > "$work/qz_weak.txt"
  t1=${EPOCHREALTIME//[.,]/}000
  minimodem --rx "${mm_args[@]}" -q -f "$long" > "$work/mm.txt" 2> /dev/null
  t2=${EPOCHREALTIME//[.,]/}000
  echo $((t1 - t0)) >> "$work/qzw_dec"
  echo $((t2 - t1)) >> "$work/mmw_dec"
done
qzw_dec=$(median < "$work/qzw_dec")
mmw_dec=$(median < "$work/mmw_dec")
echo "decode  qzbench weak decoder $(ms "$qzw_dec")   minimodem $(ms "$mmw_dec")   weak decoder throughput $(ratio "$mmw_dec" "$qzw_dec") minimodem's"

status=0
"$bin/qz_decode_text" --reference "$long" > "$work/reference.txt"
if cmp -s "$work/qz.txt" "$work/reference.txt"; then
  echo "text    qzbench decode equals the reference engine ($(wc -c < "$work/reference.txt") bytes)"
else
  echo "text    MISMATCH: qzbench decode differs from the reference engine"
  status=1
fi

rss() { /usr/bin/time -f %M "${qz[@]}" decode --module-dir "$bin" "$1" 2>&1 > /dev/null | tail -1; }
rss1=$(rss "$work/rec1.wav")
rss10=$(rss "$long")
echo "memory  qzbench decode peak RSS: 1 min $rss1 KiB, 10 min $rss10 KiB"
if [ $((rss10 - rss1)) -gt 1024 ]; then
  echo "memory  GROWS with the file length"
  status=1
fi

# Encode the same text, alternating.
: > "$work/qz_enc"
: > "$work/mm_enc"
for ((i = 0; i < runs; i++)); do
  # Each program writes a new file, as a first run would: replacing the
  # previous run's file would add the cost of freeing it to the timing.
  rm -f "$work/qz_tx.wav" "$work/mm_tx.wav"
  t0=${EPOCHREALTIME//[.,]/}000
  "${qz[@]}" encode --module-dir "$bin" -o "$work/qz_tx.wav" - < "$work/text10.txt"
  t1=${EPOCHREALTIME//[.,]/}000
  minimodem --tx "${mm_args[@]}" -f "$work/mm_tx.wav" < "$work/text10.txt"
  t2=${EPOCHREALTIME//[.,]/}000
  echo $((t1 - t0)) >> "$work/qz_enc"
  echo $((t2 - t1)) >> "$work/mm_enc"
done
qz_enc=$(median < "$work/qz_enc")
mm_enc=$(median < "$work/mm_enc")
echo "encode  qzbench   $(ms "$qz_enc")   minimodem $(ms "$mm_enc")   qzbench throughput $(ratio "$mm_enc" "$qz_enc") minimodem's"

# Where qzbench's time goes: the same decode without a host (no Qt, no
# module to load), and a host run on one second of audio.
t0=${EPOCHREALTIME//[.,]/}000
"$bin/qz_decode_text" --fast "$long" > /dev/null
head -c $((46 + 16000)) "$long" > "$work/short.wav"
t1=${EPOCHREALTIME//[.,]/}000
"${qz[@]}" decode --module-dir "$bin" "$work/short.wav" > /dev/null
t2=${EPOCHREALTIME//[.,]/}000
echo "detail  decode without host $(ms $((t1 - t0))), qzbench start-up (1 s file) $(ms $((t2 - t1)))"
exit $status
