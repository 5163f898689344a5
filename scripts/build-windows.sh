#!/usr/bin/env bash
# build-windows.sh [win64|win32]... : cross-builds QZ_RTTY.dll, qzbench.exe and
# the Windows tests with mingw-w64 (the CMake presets win64 and win32) into
# build-win64/ and build-win32/, both when no target is named. The first
# configure of each fetches PortAudio, libsoxr and FFTW from Debian's source
# packages and cross-builds them into its _deps/ (cmake/QzWindowsAudio.cmake).
# QZ_LINUX_BIN_DIR, when set, names the Linux build whose files the Windows
# tests compare theirs with, in place of build/bin (at a tree's first
# configure).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(win64 win32)
options=()
[ -z "${QZ_LINUX_BIN_DIR:-}" ] || options+=("-DQZ_LINUX_BIN_DIR=$QZ_LINUX_BIN_DIR")
for target in "${targets[@]}"; do
  case $target in
    win64 | win32) "$root/scripts/build.sh" "$root/build-$target" --preset="$target" "${options[@]}" ;;
    *)
      echo "build-windows.sh: unknown target $target (win64 or win32)" >&2
      exit 2
      ;;
  esac
done
