#!/usr/bin/env bash
# qzbench_wine_test.sh BIN_DIR [LINUX_BIN_DIR]: qzbench.exe and QZ_RTTY.dll in
# the run's Wine prefix. The settings live in the Windows registry, where
# reg.exe sees and changes them; encode and decode make a round trip; and the
# WAV files are byte for byte those of the Linux build in LINUX_BIN_DIR (its
# qzbench and qzreg) for the same text and settings, when that is given.
set -euo pipefail
bin=$1
linux=${2:-}
if [ -n "$linux" ] && [ ! -x "$linux/qzbench" ]; then
  echo "not compared with the Linux build: no $linux/qzbench"
  linux=
fi
wine=${QZ_WINE_LOADER:?}
key='HKLM\Software\Korvalin\QZMode\RTTY'
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}

reg() { "$wine" reg "$@" >/dev/null 2>&1; }
bench() { (cd "$bin" && "$wine" qzbench.exe "$@"); }
# The Linux build's bench, in a registry of its own that linux_settings fills.
linux_bench() {
  local command=$1
  shift
  QZ_REGISTRY_DIR=$work/linux-registry "$linux/qzbench" "$command" --module-dir "$linux" "$@"
}
linux_settings() {
  rm -rf "$work/linux-registry"
  mkdir "$work/linux-registry"
  local name value
  for setting in "$@"; do
    name=${setting%=*}
    value=${setting#*=}
    QZ_REGISTRY_DIR=$work/linux-registry "$linux/qzreg" add "$key" /v "$name" /t REG_DWORD \
      /d "$value" /f >/dev/null
  done
}
same_as_linux() {  # FILE SETTING... -- TEXT
  local file=$1
  shift
  [ -n "$linux" ] || return 0
  local settings=()
  while [ "$1" != -- ]; do
    settings+=("$1")
    shift
  done
  shift
  linux_settings "${settings[@]}"
  linux_bench encode -o "$work/linux.wav" "$@" >/dev/null
  cmp -s "$file" "$work/linux.wav" || fail "$(basename "$file") differs from the Linux build's"
}

reg delete 'HKLM\Software\Korvalin' /f || true

# The module's start-up opens its settings key; the registry shows it.
bench modules >"$work/modules.txt" || fail "qzbench.exe modules"
grep -q 'QZ_RTTY.dll' "$work/modules.txt" || fail "modules does not list QZ_RTTY.dll: $(cat "$work/modules.txt")"
"$wine" reg query "$key" >/dev/null 2>&1 || bench encode -o "$work/probe.wav" E >/dev/null
"$wine" reg query "$key" >/dev/null 2>&1 || fail "reg query finds no $key after a start-up"

# Settings written with reg.exe: 50 baud frames of 160 samples a bit, no idle.
reg add "$key" /v Baud /t REG_DWORD /d 500 /f || fail "reg add Baud"
reg add "$key" /v Twiddle2 /t REG_DWORD /d 0 /f || fail "reg add Twiddle2"
"$wine" reg query "$key" /v Baud 2>/dev/null | grep -qi '0x1f4' || fail "reg query shows no Baud 0x1f4"
bench encode -o "$work/ee.wav" EE >/dev/null || fail "encode EE"
size=$(stat -c %s "$work/ee.wav" 2>/dev/null || echo 0)
[ "$size" = 4846 ] || fail "EE at 50 baud without idle is $size bytes, not 4846"
same_as_linux "$work/ee.wav" Baud=500 Twiddle2=0 -- EE

# Round trip at the defaults.
reg delete 'HKLM\Software\Korvalin' /f || true
text="CQ CQ DE TEST 599"
bench encode -o "$work/a.wav" "$text" >/dev/null || fail "encode"
decoded=$(bench decode "$work/a.wav" | tr -d '\r') || fail "decode"
case $decoded in
  *"$text"*) ;;
  *) fail "decode gave '$decoded', not '$text'" ;;
esac
same_as_linux "$work/a.wav" -- "$text"
if [ -n "$linux" ]; then
  linux_settings
  [ "$decoded" = "$(linux_bench decode "$work/a.wav")" ] || fail "decoded text differs from Linux's"
fi

[ "$failed" = 0 ] && echo "passed${linux:+ (compared with $linux)}"
exit "$failed"
