#!/usr/bin/env bash
# build-windows.sh [win64|win32]... : cross-builds QZ_RTTY.dll, qzbench.exe and
# the Windows tests with mingw-w64 (the CMake presets win64 and win32) into
# build-win64/ and build-win32/, both when no target is named. The first
# configure of each fetches PortAudio, libsoxr and FFTW from Debian's source
# packages and cross-builds them into its _deps/ (cmake/QzWindowsAudio.cmake).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(win64 win32)
for target in "${targets[@]}"; do
  case $target in
    win64 | win32) "$root/scripts/build.sh" "$root/build-$target" --preset="$target" ;;
    *)
      echo "build-windows.sh: unknown target $target (win64 or win32)" >&2
      exit 2
      ;;
  esac
done
