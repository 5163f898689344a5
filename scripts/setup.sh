#!/usr/bin/env bash
# Installs the Debian packages the build needs, and adds deb-src entries for
# the Debian sources the Windows build cross-compiles. As root it does what
# is missing; otherwise it prints what to do and fails.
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

# The Windows build cross-compiles PortAudio, libsoxr and FFTW from Debian's
# source packages (cmake/QzWindowsAudio.cmake): apt needs deb-src entries for
# the archive the machine installs from, the same URIs and suites.
sources=/etc/apt/sources.list.d/qz-debian-src
need_sources=0
apt-get source --print-uris -qq portaudio19 >/dev/null 2>&1 || need_sources=1

[ ${#missing[@]} -eq 0 ] && [ "$need_sources" = 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  if [ "$need_sources" = 1 ]; then
    echo "No deb-src entries: add them for the same archive, e.g. with" >&2
    echo "  sed 's/^Types: deb\$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |" >&2
    echo "    sudo tee $sources.sources" >&2
  fi
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Missing packages. Install them with:" >&2
    echo "  sudo dpkg --add-architecture i386 && sudo apt-get update" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
  fi
  exit 1
fi
if [ "$need_sources" = 1 ]; then
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources >"$sources.sources"
  else
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list >"$sources.list"
  fi
fi
# wine32 is an i386 package: the architecture must be known before the update.
dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
apt-get update -qq
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
