#!/usr/bin/env bash
# Cross-builds the 32-bit Windows DLL and its tests and runs them under wine,
# in a private 32-bit prefix made for this run and removed after it. The
# session comparison needs the Linux release build of this checkout, which is
# built here when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/prerequisites.sh

packages=(g++-mingw-w64-i686-posix binutils-mingw-w64-i686 mingw-w64-i686-dev wine wine32:i386 libgtest-dev)
if [ "$(id -u)" -eq 0 ]; then
  dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
  install_prerequisites "${packages[@]}"
elif ! install_prerequisites "${packages[@]}" 2>/dev/null; then
  echo "Windows suite skipped: the cross compiler or wine is missing (run as root to install them)"
  exit 0
fi

jobs=$(nproc)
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
# The server is told the prefix is 32-bit, or the prefix it starts in an empty
# folder reads as a 64-bit one to the wineboot below.
WINEARCH=win32 WINEPREFIX="$ZQB_WINE_PREFIX" wineserver -p
scripts/wine-run.sh wineboot -i >/dev/null 2>&1
ctest --preset windows -j "$jobs"
