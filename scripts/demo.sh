#!/usr/bin/env bash
# Builds the zqb tool and shows it on the sample document: reads values,
# changes one in a copy, lists groups, encrypts and decrypts a text, and shows
# that the copy differs from the sample in that one line only.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/prerequisites.sh
install_prerequisites "${ZQB_PACKAGES_BUILD[@]}" diffutils
cmake --preset release -Wno-dev >/dev/null 2>&1
cmake --build --preset release -j "$(( $(nproc) < 8 ? $(nproc) : 8 ))" --target zqb >/dev/null
zqb="$PWD/build/release/tools/zqb/zqb"

work=$(mktemp -d "${TMPDIR:-/tmp}/zqb-demo.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp examples/sample.xml "$work/sample.xml"
cd "$work"

run() {
  local shown
  shown=$(printf '%q ' "$@")
  echo "\$ ${shown% }"
  "$@"
}
zqb() { "$zqb" "$@"; }

run zqb get sample.xml config/server port
run zqb get sample.xml config/output title
run cp sample.xml copy.xml
run zqb set copy.xml config/server port 9443
run zqb list sample.xml config user name role
token=$(zqb encrypt 's3cret pass')
run zqb encrypt 's3cret pass'
run zqb decrypt "$token"
echo "\$ diff sample.xml copy.xml"
diff sample.xml copy.xml && { echo "demo: the copy did not change" >&2; exit 1; }
changed=$(diff sample.xml copy.xml | grep -c '^[<>]' || true)
[ "$changed" -eq 2 ] || { echo "demo: the copy differs in more than one line" >&2; exit 1; }
