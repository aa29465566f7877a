#!/usr/bin/env bash
# Cross-builds the 32-bit Windows DLL and its tests and runs them under wine,
# in a private 32-bit prefix made for this run and removed after it. The
# session comparison needs the Linux release build of this checkout, which is
# built here when missing. Exits with 77 when the tools are missing and cannot
# be installed (not root).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/prerequisites.sh

# As root this adds the i386 architecture to dpkg and installs wine and the
# mingw-w64 cross compilers (about 250 packages).
require_prerequisites "Windows suite" "${ZQB_PACKAGES_WINDOWS[@]}"

jobs=$(nproc)
[ "$jobs" -le 8 ] || jobs=8
cmake --preset release -Wno-dev >/dev/null
cmake --build --preset release -j "$jobs" --target zqbdll_session_linked

cmake --preset windows -Wno-dev >/dev/null
cmake --build --preset windows -j "$jobs"

ZQB_WINE_PREFIX="$(mktemp -d "${TMPDIR:-/tmp}/zqbdll-wine.XXXXXX")"
export ZQB_WINE_PREFIX
end_wine() {
  WINEPREFIX="$ZQB_WINE_PREFIX" wineserver -k 2>/dev/null || true
  rm -rf "$ZQB_WINE_PREFIX"
}
trap end_wine EXIT
# One set-up of the prefix and one server kept up for all the test programs.
WINEPREFIX="$ZQB_WINE_PREFIX" wineserver -p
scripts/wine-run.sh wineboot -i >/dev/null 2>&1
ctest --preset windows -j "$jobs"
