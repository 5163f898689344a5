#!/usr/bin/env bash
# fuzz.sh BUILD_DIR SECONDS: runs every fuzz target in BUILD_DIR/fuzz for SECONDS
# each, starting from its seed corpus. A crash fails the run.
set -euo pipefail
dir=$1
seconds=$2
shopt -s nullglob
for target in "$dir"/fuzz/*_fuzz; do
  name=$(basename "$target")
  corpus="$dir/fuzz/corpus/$name"
  mkdir -p "$corpus"
  seeds="$dir/fuzz/seeds/$name"
  echo "-- $name for ${seconds}s"
  "$target" -max_total_time="$seconds" -print_final_stats=0 "$corpus" ${seeds:+$( [ -d "$seeds" ] && echo "$seeds")} 2>&1 | tail -n 3
done
