#!/usr/bin/env bash
# Makes the Debian packages (scripts/package.sh: built, checked with lintian)
# and tests them as a user of this machine would: installs the three with
# apt-get, builds a consumer against libzqbdll-dev with CMake and with
# pkg-config, runs it and the installed zqb, removes the packages again and
# checks that none of their files is left. Installing needs root: exits with
# 77 (skipped) without it, as when the packages cannot be made here.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/prerequisites.sh

fail() { echo "package: $*" >&2; exit 1; }
bash scripts/package.sh
version=$(sed -n 's/^project(zqbdll VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "no version found in CMakeLists.txt"
major=${version%%.*}
packages=("libzqbdll$major" libzqbdll-dev zqb)
debs=()
for package in "${packages[@]}"; do
  deb=$(echo "build/package/debs/${package}_${version}-"*.deb)
  [ -f "$deb" ] || fail "no package $package of version $version in build/package/debs"
  debs+=("./$deb")
done
[ "$(find build/package/debs -name '*.deb' | wc -l)" -eq ${#packages[@]} ] || fail "packages besides ${packages[*]}"

if [ "$(id -u)" -ne 0 ]; then
  echo "package install test skipped: installing needs root"
  exit 77
fi
for package in "${packages[@]}"; do
  if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    echo "package install test skipped: $package is installed already (apt-get remove $package)"
    exit 77
  fi
done

export DEBIAN_FRONTEND=noninteractive
apt=(apt-get -y -qq -o DPkg::Lock::Timeout=600)
work=$(mktemp -d "${TMPDIR:-/tmp}/zqbdll-package.XXXXXX")
remove() { "${apt[@]}" remove --purge "${packages[@]}" >/dev/null 2>&1 || true; rm -rf "$work"; }
trap remove EXIT
"${apt[@]}" install "${debs[@]}" >/dev/null

# The loader finds the library through its cache, which the trigger updated.
# The whole listing is read first: grep -q would stop reading it, and under
# pipefail ldconfig's broken pipe would fail the check now and then.
cache=$(ldconfig -p)
grep -q "libzqbdll.so.$major " <<<"$cache" || fail "ldconfig's cache lacks libzqbdll.so.$major"
expected="$version <cfg><server port=\"8443\"></server></cfg> <cfg><a/></cfg>"
cmake -S tests/consumer -B "$work/cmake" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >/dev/null
cmake --build "$work/cmake" >/dev/null
[ "$("$work/cmake/consumer")" = "$expected" ] || fail "consumer built with find_package: $("$work/cmake/consumer")"
# shellcheck disable=SC2046
cc tests/consumer/consumer.c -o "$work/pc-consumer" $(pkg-config --cflags --libs zqbdll)
[ "$("$work/pc-consumer")" = "$expected" ] || fail "consumer built with pkg-config: $("$work/pc-consumer")"
[ "$(pkg-config --modversion zqbdll)" = "$version" ] || fail "pkg-config --modversion zqbdll: $(pkg-config --modversion zqbdll)"
[ "$(zqb --version)" = "zqbdll $version" ] || fail "installed zqb --version: $(zqb --version)"
[ "$(printf '<cfg a="1"></cfg>\n' | zqb get - cfg a)" = 1 ] || fail "installed zqb get"
for file in /usr/share/man/man1/zqb.1.gz /usr/share/bash-completion/completions/zqb; do
  dpkg -L zqb | grep -qx "$file" || fail "the zqb package lacks $file"
done

files=$(dpkg -L "${packages[@]}")
"${apt[@]}" remove --purge "${packages[@]}" >/dev/null
for package in "${packages[@]}"; do
  ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || fail "$package is still installed"
done
while read -r file; do
  [ -d "$file" ] || [ ! -e "$file" ] || fail "$file is left after the removal"
done <<<"$files"
for folder in /usr/lib/*/cmake/zqbdll /usr/share/doc/libzqbdll* /usr/share/doc/zqb; do
  [ ! -e "$folder" ] || fail "$folder is left after the removal"
done
cache=$(ldconfig -p)
! grep -q "libzqbdll.so.$major " <<<"$cache" || fail "ldconfig's cache still lists libzqbdll.so.$major"
trap - EXIT
rm -rf "$work"
echo "package: ${packages[*]} installed with apt-get, built against, run and removed cleanly"
echo "result: ${packages[*]} installed, used and removed cleanly"
