#!/usr/bin/env bash
# Cross-builds the 32-bit Windows DLLs and their tests and runs them under
# wine, in a private 32-bit prefix made for this run and removed after it;
# then the new interface's 64-bit DLL and its host test, in a 64-bit prefix. The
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
# The server of the prefix's own kind: where both are installed, the
# wineserver command starts the 64-bit one, which a 32-bit prefix stalls with.
server() {
  local arch=${ZQB_WINE_ARCH:-win32} binary=wineserver
  [ "$arch" = win32 ] && [ -x /usr/lib/wine/wineserver32 ] && binary=/usr/lib/wine/wineserver32
  WINEARCH=$arch WINEPREFIX="$ZQB_WINE_PREFIX" "$binary" "$@"
}
end_wine() {
  server -k 2>/dev/null || true
  rm -rf "$ZQB_WINE_PREFIX"
}
trap end_wine EXIT
# One set-up of the prefix and one server kept up for all the test programs.
server -p
scripts/wine-run.sh wineboot -i >/dev/null 2>&1
ctest --preset windows -j "$jobs"

# The new interface as a 64-bit DLL (the drop-in DLL is 32-bit only).
cmake --preset windows64 -Wno-dev >/dev/null
cmake --build --preset windows64 -j "$jobs" --target zqb_dll_test
end_wine
ZQB_WINE_PREFIX="$(mktemp -d "${TMPDIR:-/tmp}/zqbdll-wine64.XXXXXX")"
export ZQB_WINE_ARCH=win64
server -p
scripts/wine-run.sh wineboot -i >/dev/null 2>&1
(cd build/windows64/bin && ../../../scripts/wine-run.sh ./zqb_dll_test.exe)
