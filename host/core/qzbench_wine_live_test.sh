#!/usr/bin/env bash
# qzbench_wine_live_test.sh BIN_DIR [LINUX_BIN_DIR]: qzbench.exe's live audio
# in the run's Wine prefix, beside the private sound server of
# testing/with_sound_server.sh, which Wine reaches through winepulse.drv and
# PortAudio through MME. The device list shows the server's null sink and its
# monitor; send plays a text into the sink and returns once it has been
# played (parec records it from the monitor, and the Linux build's qzbench in
# LINUX_BIN_DIR, else qzbench.exe, decodes it); listen prints a text that
# paplay plays into the sink, and Ctrl-C ends it; and with no server listen
# fails at once with a clear message.
set -euo pipefail
cd "$1"
linux=${2:-}
if [ -n "$linux" ] && [ ! -x "$linux/qzbench" ]; then
  echo "decoding with qzbench.exe: no $linux/qzbench"
  linux=
fi
sink=${QZ_NULL_SINK:?run under testing/with_sound_server.sh}
wine=${QZ_WINE_LOADER:?}
text="CQ CQ DE TEST 599"
work=$(mktemp -d)
children=()
cleanup() {
  for pid in "${children[@]}"; do kill "$pid" 2>/dev/null || true; done
  "$wine" reg delete 'HKLM\Software\Korvalin' /f >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}

bench() { "$wine" qzbench.exe "$@"; }
decode() {
  if [ -n "$linux" ]; then
    QZ_REGISTRY_DIR=$work/linux-registry "$linux/qzbench" decode --module-dir "$linux" "$1"
  else
    bench decode "$1" | tr -d '\r'
  fi
}
# True once the server has a recording client (a listening bench or parec).
wait_for_recorder() {
  for _ in $(seq 100); do
    [ -n "$(pactl list short source-outputs 2>/dev/null)" ] && return 0
    sleep 0.05
  done
  return 1
}
# True once the file $1 has grown past its header: a recording from the
# monitor of an idle null sink gets its first audio a second or two after it
# joins, and whatever is played before that is not in it.
wait_for_recording() {
  for _ in $(seq 100); do
    [ "$(stat -c %s "$1" 2>/dev/null || echo 0)" -gt 1000 ] && return 0
    sleep 0.05
  done
  return 1
}
# Waits up to $2 seconds for background job $1 to end; its status, or 124.
wait_for_exit() {
  local pid=$1 tenths=$(($2 * 10))
  for _ in $(seq "$tenths"); do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"
      return
    fi
    sleep 0.1
  done
  return 124
}

# The text alone, without the idle lead-in and tail: about three seconds.
"$wine" reg delete 'HKLM\Software\Korvalin' /f >/dev/null 2>&1 || true
"$wine" reg add 'HKLM\Software\Korvalin\QZMode\RTTY' /v Twiddle2 /t REG_DWORD /d 0 /f \
  >/dev/null 2>&1 || fail "reg add Twiddle2"
if [ -n "$linux" ]; then
  mkdir -p "$work/linux-registry"
  QZ_REGISTRY_DIR=$work/linux-registry "$linux/qzreg" add 'HKLM\Software\Korvalin\QZMode\RTTY' \
    /v Twiddle2 /t REG_DWORD /d 0 /f >/dev/null
fi

# The devices: the null sink to play into, its monitor to capture from, and
# the defaults marked.
if bench devices >"$work/devices.out" 2>"$work/devices.err"; then
  grep -Eq '^ +[0-9]+  Null Output +MME .* out +[1-9]' "$work/devices.out" ||
    fail "devices lists no Null Output to play into: $(cat "$work/devices.out")"
  grep -Eq '^ +[0-9]+  Monitor of Null Output +MME .* in +[1-9]' "$work/devices.out" ||
    fail "devices lists no monitor to capture from: $(cat "$work/devices.out")"
  { grep -q '(default input)' "$work/devices.out" && grep -q '(default output)' "$work/devices.out"; } ||
    fail "devices marks no defaults: $(cat "$work/devices.out")"
else
  fail "devices: $(cat "$work/devices.err")"
fi

# send into the default device, recorded from the monitor and stopped as soon
# as send returns: had it returned early, the last characters would be
# missing.
parec --latency-msec=20 --format=s16le --rate=8000 --channels=1 --file-format=wav \
  -d "$sink.monitor" "$work/sent.wav" 2>"$work/parec.err" &
recorder=$!
children+=("$recorder")
if wait_for_recording "$work/sent.wav"; then
  bench send "$text" 2>"$work/send.err" || fail "send: $(cat "$work/send.err")"
  kill -INT "$recorder"
  wait_for_exit "$recorder" 5 || fail "parec: $(cat "$work/parec.err")"
  sent=$(decode "$work/sent.wav") || fail "decoding the recording"
  [ "$sent" = "$text" ] || fail "send: the recording decodes to '$sent', not '$text'"
else
  fail "parec did not start recording: $(cat "$work/parec.err")"
fi

# listen on the default device while paplay plays the text into the sink:
# the text is out while it listens, and Ctrl-C ends it with success.
bench encode -o "$work/text.wav" "$text" >/dev/null || fail "encode"
# (The loader itself in the background, so that the signal reaches it.)
"$wine" qzbench.exe listen --seconds 30 >"$work/listen.out" 2>"$work/listen.err" &
listener=$!
children+=("$listener")
if wait_for_recorder; then
  paplay -d "$sink" "$work/text.wav" || fail "paplay"
  for _ in $(seq 20); do
    grep -qF "$text" "$work/listen.out" && break
    sleep 0.05
  done
  [ "$(cat "$work/listen.out")" = "$text" ] ||
    fail "listen printed '$(cat "$work/listen.out")', not '$text', within a second of the end"
  kill -INT "$listener"
  status=0
  wait_for_exit "$listener" 5 || status=$?
  [ "$status" = 0 ] || fail "listen ended with $status on Ctrl-C: $(cat "$work/listen.err")"
else
  fail "listen did not start capturing: $(cat "$work/listen.err")"
fi

# No sound server: a clear message and failure, not a wait.
mkdir -m 700 "$work/no-server"
status=0
XDG_RUNTIME_DIR=$work/no-server "$wine" qzbench.exe listen --seconds 30 >/dev/null \
  2>"$work/none.err" &
listener=$!
children+=("$listener")
wait_for_exit "$listener" 5 || status=$?
case $status in
  1) grep -q 'no audio input device was found' "$work/none.err" ||
    fail "listen without a server says: $(cat "$work/none.err")" ;;
  124) fail "listen without a server still runs after 5 s" ;;
  *) fail "listen without a server ended with $status: $(cat "$work/none.err")" ;;
esac

[ "$failed" = 0 ] && echo "passed${linux:+ (decoded with $linux/qzbench)}"
exit "$failed"
