#!/usr/bin/env bash
# Runs a Windows program under wine in a private prefix (32-bit; 64-bit with
# ZQB_WINE_ARCH=win64), quietly and
# without a display: $ZQB_WINE_PREFIX when the caller made one
# (scripts/test-windows.sh does), otherwise one of this user's in the
# temporary folder, set up on first use. A WINEPREFIX of the caller's own is
# never used.
set -euo pipefail
export WINEARCH=${ZQB_WINE_ARCH:-win32} WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
if [ -n "${ZQB_WINE_PREFIX:-}" ]; then
  export WINEPREFIX="$ZQB_WINE_PREFIX"
else
  export WINEPREFIX="${TMPDIR:-/tmp}/zqbdll-wine-$(id -u)-$WINEARCH"
  # Parallel test runs must not set up the same prefix at once.
  exec 9>"$WINEPREFIX.lock"
  flock 9
  [ -f "$WINEPREFIX/system.reg" ] || wineboot -i >/dev/null 2>&1
  flock -u 9
  exec 9>&-
fi
exec wine "$@"
