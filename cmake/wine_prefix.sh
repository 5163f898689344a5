#!/usr/bin/env bash
# wine_prefix.sh start|stop: creates a fresh Wine prefix at $WINEPREFIX for one
# test run, with a virtual display for its windows, and keeps both up for the
# run's tests; or takes them down again. wine_run.sh runs a test in them.
set -euo pipefail
: "${WINEPREFIX:?}" "${QZ_WINE_LOADER:?}"
keeper=$WINEPREFIX.keeper.pid
xvfb=$WINEPREFIX.xvfb.pid
display=$WINEPREFIX.display
log=$WINEPREFIX.log

stop() {
  for pidfile in "$keeper" "$xvfb"; do
    if [ -f "$pidfile" ]; then kill -- "-$(cat "$pidfile")" 2>/dev/null || true; fi
    rm -f "$pidfile"
  done
  rm -f "$display"
  wineserver -k 2>/dev/null || true
}

case ${1:-} in
  start)
    stop
    rm -rf "$WINEPREFIX"
    # Nothing started from here may hold CTest's output open, or it waits
    # for it: the servers write to a log beside the prefix.
    : >"$log"
    # A display of its own: Xvfb picks a free number and writes it.
    setsid Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$display" </dev/null \
      >>"$log" 2>&1 &
    echo $! >"$xvfb"
    for _ in $(seq 100); do
      [ -s "$display" ] && break
      sleep 0.1
    done
    if [ ! -s "$display" ]; then
      cat "$log" >&2
      exit 1
    fi
    export DISPLAY=:$(cat "$display")
    if ! "$QZ_WINE_LOADER" wineboot -i </dev/null >>"$log" 2>&1; then
      cat "$log" >&2
      exit 1
    fi
    # Windows outside a window manager's care: the display has none, and a
    # closing window would wait two seconds for one to withdraw it.
    "$QZ_WINE_LOADER" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f \
      </dev/null >>"$log" 2>&1
    # Sound through PulseAudio only (the tests' private server), without
    # the ALSA driver's probing chatter when no server is up.
    "$QZ_WINE_LOADER" reg add 'HKCU\Software\Wine\Drivers' /v Audio /d pulse /f \
      </dev/null >>"$log" 2>&1
    # Wine ends its own service processes soon after the last program exits,
    # and starts them anew for the next one, which then waits for them. A
    # program that idles for the run (half an hour at most, should stop never
    # run) keeps them up.
    setsid sh -c 'sleep 1800 | "$0" cmd.exe' "$QZ_WINE_LOADER" </dev/null >>"$log" 2>&1 &
    echo $! >"$keeper"
    ;;
  stop)
    stop
    ;;
  *)
    echo "usage: $0 start|stop" >&2
    exit 2
    ;;
esac
