#!/usr/bin/env bash
# Runs the whole suite: the release build, the Windows builds under Wine, the
# same tests under AddressSanitizer and UndefinedBehaviorSanitizer, then each
# fuzz target for a bounded time. Each build's tests include installing it and
# building an outside module against the installed tree. The dev build (what
# demo.sh builds) is left out: it differs from the release build only in -O2
# and debug information, which the sanitizer build has, warnings as errors
# included, and two cores take five minutes to build it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/setup.sh

echo "== build and test the release build (warnings as errors here too)"
scripts/build.sh build-release --preset=release -DQZ_WERROR=ON
ctest --test-dir build-release --output-on-failure -j "$(nproc)"

echo "== Windows: cross-build, then test under Wine (x86-64 and i686)"
# Their files are compared with the release build's.
QZ_LINUX_BIN_DIR=$root/build-release/bin scripts/build-windows.sh win64 win32
for target in win64 win32; do
  ctest --test-dir "build-$target" --output-on-failure -j "$(nproc)"
done

echo "== build and test with ASan+UBSan"
scripts/build.sh build-asan --preset=asan
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp:print_suppressions=0 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$(nproc)"

echo "== fuzz"
scripts/build.sh build-fuzz --preset=fuzz
scripts/fuzz.sh build-fuzz "${QZ_FUZZ_SECONDS:-30}"
