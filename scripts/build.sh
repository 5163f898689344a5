#!/usr/bin/env bash
# build.sh DIR [--preset=NAME] [cmake options...]: configures (once) the tree in
# DIR from the CMake preset NAME (dev when not given) and builds it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1
shift
preset=dev
options=()
for arg in "$@"; do
  case $arg in
    --preset=*) preset=${arg#--preset=} ;;
    *) options+=("$arg") ;;
  esac
done
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S "$root" -B "$dir" --preset "$preset" "${options[@]}" >/dev/null
fi
cmake --build "$dir" -j "$(nproc)"
