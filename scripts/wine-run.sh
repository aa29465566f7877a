#!/usr/bin/env bash
# Runs a Windows program under wine in a private 32-bit prefix, quietly and
# without a display. The prefix is $WINEPREFIX when the caller made one
# (scripts/test-windows.sh does); otherwise one of this user's in the temporary
# folder, made on first use.
set -euo pipefail
export WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
if [ -z "${WINEPREFIX:-}" ]; then
  export WINEPREFIX="${TMPDIR:-/tmp}/zqbdll-wine-$(id -u)"
  # Parallel test runs must not set up the same prefix at once.
  exec 9>"$WINEPREFIX.lock"
  flock 9
  [ -f "$WINEPREFIX/system.reg" ] || wineboot -i >/dev/null 2>&1
  flock -u 9
fi
exec wine "$@"
