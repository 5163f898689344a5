#!/usr/bin/env bash
# The main job: builds the modem, encodes a text into a WAV file through the
# module, decodes the file back and prints both texts.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/setup.sh
scripts/build.sh build >/dev/null
text=${1:-"CQ CQ CQ DE QZ1TEST QZ1TEST K"}
wav=${2:-"$root/build/demo.wav"}
cd build/bin
./qzbench encode -o "$wav" "$text"
echo "sent:     $text"
echo "received: $(./qzbench decode "$wav")"
