#!/usr/bin/env bash
# wine_run.sh PROGRAM [ARGS...]: runs a Windows program under $QZ_WINE_LOADER
# in the test run's prefix, on its virtual display (wine_prefix.sh).
set -euo pipefail
: "${WINEPREFIX:?}" "${QZ_WINE_LOADER:?}"
if [ -s "$WINEPREFIX.display" ]; then
  DISPLAY=:$(cat "$WINEPREFIX.display")
  export DISPLAY
fi
exec "$QZ_WINE_LOADER" "$@"
