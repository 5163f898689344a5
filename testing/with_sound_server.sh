#!/usr/bin/env bash
# with_sound_server.sh COMMAND [ARGS...]
# Runs COMMAND beside a private PulseAudio daemon whose default sink is a null
# sink (and default source its monitor), and stops the daemon afterwards,
# whatever COMMAND did. Nothing is shared with a sound server of the user's:
# the daemon lives in a private XDG_RUNTIME_DIR and HOME, and ALSA reads
# only testing/alsa.conf, which routes its default device to the daemon and
# probes no other plugin. COMMAND sees
# QZ_SOUND_SERVER_PID (to stop the server early) and the null sink's name in
# QZ_NULL_SINK.
set -euo pipefail

dir=$(mktemp -d /tmp/qz-sound-XXXXXX)
server=
stop() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$dir"
}
trap stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

export XDG_RUNTIME_DIR=$dir/run HOME=$dir/home QZ_NULL_SINK=qz_null
export ALSA_CONFIG_PATH=$(cd "$(dirname "$0")" && pwd)/alsa.conf
unset PULSE_SERVER PULSE_SINK PULSE_SOURCE
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir "$HOME"
cat >"$dir/server.pa" <<PA
load-module module-null-sink sink_name=$QZ_NULL_SINK rate=48000
load-module module-native-protocol-unix
set-default-sink $QZ_NULL_SINK
set-default-source $QZ_NULL_SINK.monitor
PA

# --pdeathsig: the daemon ends with this script even when it is killed
# outright and the trap cannot run.
setpriv --pdeathsig TERM pulseaudio -n --daemonize=no --exit-idle-time=-1 -F "$dir/server.pa" \
  --log-target=file:"$dir/server.log" </dev/null &
server=$!
export QZ_SOUND_SERVER_PID=$server
for _ in $(seq 100); do
  pactl info >/dev/null 2>&1 && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.05
done
if ! pactl info >/dev/null 2>&1; then
  echo "with_sound_server.sh: the sound server did not start" >&2
  cat "$dir/server.log" >&2 || true
  exit 1
fi

status=0
"$@" || status=$?
exit "$status"
