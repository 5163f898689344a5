#!/usr/bin/env bash
# fuzz.sh BUILD_DIR SECONDS: runs every fuzz target in BUILD_DIR/fuzz for SECONDS
# each, starting from its seed corpus. A crash fails the run.
set -euo pipefail
dir=$1
seconds=$2
shopt -s nullglob
ran=0
for target in "$dir"/fuzz/*_fuzz; do
  name=$(basename "$target")
  corpus="$dir/fuzz/corpus/$name"
  mkdir -p "$corpus"
  dirs=("$corpus")
  [ -f "$target.seeds" ] && dirs+=("$(cat "$target.seeds")")
  echo "-- $name for ${seconds}s"
  "$target" -max_total_time="$seconds" -print_final_stats=1 "${dirs[@]}" >"$dir/fuzz/$name.log" 2>&1 || {
    tail -n 40 "$dir/fuzz/$name.log"
    echo "FUZZ FAILURE: $name" >&2
    exit 1
  }
  grep -E 'stat::number_of_executed_units' "$dir/fuzz/$name.log" || true
  ran=$((ran + 1))
done
echo "fuzz targets run: $ran"
