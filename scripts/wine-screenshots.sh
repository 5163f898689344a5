#!/usr/bin/env bash
# wine-screenshots.sh [BUILD_DIR]: pictures of the bench's window and of RTTY
# Setup as Wine shows them, into docs/. Runs the two window tests of the x86-64
# Windows build (default build-win64) in a Wine prefix of its own on a virtual
# display, the tests saving the windows on the way.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build-win64}" && pwd)
for t in bench_dialog_win32_test setup_dialog_win32_test; do
  [ -f "$build/tests/$t.exe" ] || { echo "no $build/tests/$t.exe: build the Windows tree first" >&2; exit 1; }
done

work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$work/shots"

# The Wine drive Z: is the root directory. Windows without a window manager's
# frame: Wine draws their captions itself, and closes them without waiting.
QZ_BIN_DIR="Z:$build/bin" QZ_SCREENSHOT_DIR="Z:$work/shots" \
xvfb-run -a -s "-screen 0 1024x768x24" sh -c '
  set -e
  wine=/usr/lib/wine/wine64
  $wine wineboot -i
  $wine reg add "HKCU\\Software\\Wine\\X11 Driver" /v Managed /d N /f >/dev/null
  $wine "$0/bench_dialog_win32_test.exe" --gtest_filter=BenchDialogWin32Test.Encodes*
  $wine "$0/setup_dialog_win32_test.exe" --gtest_filter=SetupDialogWin32Test.Cancel*
  wineserver -w' "$build/tests"

for name in bench-wine rtty-setup-wine; do
  convert "$work/shots/$name.bmp" "$root/docs/$name.png"
  echo "docs/$name.png"
done
