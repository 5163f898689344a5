#!/usr/bin/env bash
# Installs the Debian packages the build needs. As root it installs what is
# missing; otherwise it prints the apt-get line and fails.
set -euo pipefail

packages=(cmake ninja-build g++ clang libclang-rt-14-dev binutils pkg-config
          qt6-base-dev libgl-dev libgtest-dev libgmock-dev libbenchmark-dev
          # live audio: the sound library, the resampler, the waterfall's FFT,
          # and a private sound server for the tests
          portaudio19-dev libportaudio2 libasound2-dev libsoxr-dev libfftw3-dev
          pulseaudio pulseaudio-utils libasound2-plugins
          # a peer's transmitter and receiver for the reception tests
          minimodem
          # windows screenshots and window tests under a virtual display
          xvfb xauth
          # screenshots of the Windows dialogs under Wine, for docs/
          imagemagick
          # the Windows build and its tests
          mingw-w64 g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
          wine wine64 wine32:i386 dpkg-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages. Install them with:" >&2
  echo "  sudo dpkg --add-architecture i386 && sudo apt-get update" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
# wine32 is an i386 package: the architecture must be known before the update.
dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
