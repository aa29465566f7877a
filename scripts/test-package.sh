#!/usr/bin/env bash
# Builds the Debian package from the release build and checks it: its name,
# version, computed dependencies and files; as root it also installs it with
# apt-get, uses it, and removes it again, leaving none of its files behind.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/prerequisites.sh
install_prerequisites cmake g++ make libgtest-dev dpkg-dev pkgconf

cmake --preset release -Wno-dev >/dev/null
cmake --build --preset release -j "$(nproc)"
rm -f build/release/zqbdll_*.deb
(cd build/release && cpack -G DEB >/dev/null)
deb=build/release/zqbdll_3.5.1.1_amd64.deb

fail() { echo "package: $*" >&2; exit 1; }
[ -f "$deb" ] || fail "$deb was not made"
[ "$(dpkg-deb -f "$deb" Package)" = zqbdll ] || fail "wrong package name"
[ "$(dpkg-deb -f "$deb" Version)" = 3.5.1.1 ] || fail "wrong version"
depends=$(dpkg-deb -f "$deb" Depends)
for runtime in libc6 libstdc++6; do
  grep -q "$runtime (>=" <<<"$depends" || fail "Depends lacks $runtime: $depends"
done
contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for file in ./usr/bin/zqb ./usr/include/zqbdll.h ./usr/lib/libzqbdll.so ./usr/lib/libzqbdll.so.3 \
            ./usr/lib/libzqbdll.so.3.5.1.1 ./usr/lib/cmake/zqbdll/zqbdllConfig.cmake \
            ./usr/lib/cmake/zqbdll/zqbdllConfigVersion.cmake ./usr/lib/pkgconfig/zqbdll.pc \
            ./usr/share/man/man1/zqb.1 ./usr/share/bash-completion/completions/zqb; do
  grep -qx -- "$file" <<<"$contents" || fail "$file is not in the package"
done
echo "package: $deb (Depends: $depends)"

if [ "$(id -u)" -ne 0 ]; then
  echo "package: install test skipped (run as root to install and remove it)"
  exit 0
fi
if dpkg-query -W -f='${Status}' zqbdll 2>/dev/null | grep -q "install ok installed"; then
  echo "package: install test skipped: a zqbdll package is installed already"
  exit 0
fi

export DEBIAN_FRONTEND=noninteractive
remove() { apt-get remove -y -qq --purge zqbdll >/dev/null 2>&1 || true; }
trap remove EXIT
apt-get install -y -qq "./$deb" >/dev/null
[ "$(zqb --version)" = "zqbdll 3.5.1.1" ] || fail "installed zqb --version: $(zqb --version)"
[ "$(printf '<cfg a="1"></cfg>\n' | zqb get - cfg a)" = 1 ] || fail "installed zqb get"
[ "$(pkg-config --modversion zqbdll)" = 3.5.1.1 ] || fail "pkg-config does not find the installed zqbdll"
files=$(dpkg -L zqbdll)
apt-get remove -y -qq --purge zqbdll >/dev/null
trap - EXIT
dpkg-query -W -f='${Status}' zqbdll 2>/dev/null | grep -q "install ok installed" && fail "still installed"
while read -r file; do
  [ -d "$file" ] || [ ! -e "$file" ] || fail "$file is left after the removal"
done <<<"$files"
[ -e /usr/lib/cmake/zqbdll ] && fail "/usr/lib/cmake/zqbdll is left after the removal"
echo "package: installed with apt-get, used, and removed cleanly"
