#!/usr/bin/env bash
# Makes the Debian packages libzqbdll3, libzqbdll-dev and zqb from the install
# components of the package build (the prefix /usr, Debian's build flags),
# with Debian's own tools, into build/package/debs/, and checks them with
# lintian: any error or warning but the expected ones below fails the script.
# Exits with 77 when dpkg-dev or lintian is missing and cannot be installed.
# Arguments go to the configure step: a package for others to use wants the
# cipher key its tokens are to be read with (docs/tokens.md), for example
#   bash scripts/package.sh -C ~/zqb-key.cmake
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/prerequisites.sh
require_prerequisites "Debian packages" "${ZQB_PACKAGES_PACKAGE[@]}"

# Debian's compiler and linker flags, as a package build on this release
# gets them, with every hardening option.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cflags="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
jobs=$(nproc)
[ "$jobs" -le 8 ] || jobs=8
cmake --preset package -Wno-dev -DCMAKE_C_FLAGS="$cflags" -DCMAKE_CXX_FLAGS="$cxxflags" \
  -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" "$@" >/dev/null
cmake --build --preset package -j "$jobs" >/dev/null

umask 022
build=$PWD/build/package
debian=$build/debian   # written by cmake/Packaging.cmake
out=$build/debs
rm -rf "$out" "$debian/files"
mkdir -p "$out"
while read -r package component; do
  root=$debian/$package
  rm -rf "$root" "$debian/$package.substvars"
  DESTDIR=$root cmake --install "$build" --component "$component" --strip >/dev/null
  mkdir -p "$root/DEBIAN"
  for control in shlibs triggers; do
    [ ! -f "$debian/$package.$control" ] || install -m 0644 "$debian/$package.$control" "$root/DEBIAN/$control"
  done
  mapfile -t elf < <(find "$root" -path "$root/DEBIAN" -prune -o -type f -print | while read -r file; do
    [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" != '177ELF' ] || echo "$file"; done)
  # As Debian strips: the comment and note sections go too.
  [ ${#elf[@]} -eq 0 ] || strip --remove-section=.comment --remove-section=.note "${elf[@]}"
  : >"$debian/$package.substvars"
  # dpkg-shlibdeps finds the shlibs of the packages made before this one in
  # debian/*/DEBIAN of the folder it runs in.
  [ ${#elf[@]} -eq 0 ] || (cd "$build" && dpkg-shlibdeps -T"$debian/$package.substvars" "${elf[@]}")
  dpkg-gencontrol -p"$package" -c"$debian/control" -l"$debian/changelog" -P"$root" \
    -T"$debian/$package.substvars" -f"$debian/files"
  (cd "$root" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | sort -z | xargs -0 -r md5sum) \
    >"$root/DEBIAN/md5sums"
  dpkg-deb --root-owner-group -Zxz --build "$root" "$out" >/dev/null
done <"$debian/packages"

echo "packages in $out:"
for deb in "$out"/*.deb; do echo "  $(basename "$deb")  Depends: $(dpkg-deb -f "$deb" Depends)"; done
# Tags still expected, each with why; any other error or warning fails.
declare -A expected=(
)
tags=$(lintian --pedantic --display-info --show-overrides "$out"/*.deb 2>&1 | grep -v '^running with root privileges' || true)
failed=0
seen=()
while read -r severity package tag rest; do
  case "$severity" in
    E: | W:)
      if [ -n "${expected[$tag]:-}" ]; then
        echo "lintian: $severity $package $tag $rest: expected: ${expected[$tag]}"
        seen+=("$tag")
      else
        echo "lintian: $severity $package $tag $rest" >&2
        failed=1
      fi ;;
    I: | P: | X: | O:) echo "lintian: $severity $package $tag $rest" ;;
  esac
done <<<"$tags"
for tag in "${!expected[@]}"; do
  grep -q " $tag" <<<"$tags" || echo "lintian: $tag is no longer reported: drop it from the expected tags in $0"
done
[ "$failed" -eq 0 ] || { echo "package: lintian reports errors or warnings" >&2; exit 1; }
echo "lintian: no error or warning but the expected ones"
echo "result: $(find "$out" -name '*.deb' | wc -l) packages; lintian: no error or warning but the expected ones (${seen[*]:-none})"
