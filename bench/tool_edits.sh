#!/usr/bin/env bash
# Many edits of one large file through the zqb tool: one `zqb edit` of 100
# edits against 100 single `zqb set` calls, against xmlstarlet's `ed` with the
# same 100 edits in one call, and against the floor (`cat FILE > OUT`). Each
# edit sets the value `name` of a group picked by its `id`; one more `zqb edit`
# picks the same groups by their position, for what the predicates cost. Run
# by hand (a few minutes with the default 3 rounds):
#
#   bash bench/tool_edits.sh [--rounds N] [--items N]
#
# --items: the number of groups of the generated file (700000: about 53 MB).
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."

rounds=3
items=700000
while [ $# -gt 0 ]; do
  case $1 in
    --rounds) rounds=$2; shift 2 ;;
    --items) items=$2; shift 2 ;;
    *) echo "usage: bash bench/tool_edits.sh [--rounds N] [--items N]" >&2; exit 2 ;;
  esac
done
edits=100
[ "$items" -ge $((edits * 10)) ] || { echo "--items must be at least $((edits * 10))" >&2; exit 2; }

source scripts/prerequisites.sh
install_prerequisites "${ZQB_PACKAGES_BUILD[@]}" xmlstarlet libxml2-utils strace
cmake --preset release -Wno-dev >/dev/null 2>&1
cmake --build --preset release --target zqb -j "$(( $(nproc) < 8 ? $(nproc) : 8 ))" >/dev/null
zqb=$PWD/build/release/tools/zqb/zqb

# The files live in memory where the machine has a tmpfs, so that every save
# measures the copy, not the disk's write-back.
base=${TMPDIR:-/tmp}
[ -d /dev/shm ] && [ -w /dev/shm ] && base=/dev/shm
work=$(mktemp -d "$base/zqb-tool-edits.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# A configuration-like document: a group written as a start and an end tag
# with quotes of both kinds, then one group a line, every tenth with a text
# (and an entity in it), the others empty tags.
awk -v n="$items" 'BEGIN {
  print "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
  print "<!-- generated for the benchmark of many edits -->"
  print "<root version=\"1\">"
  print "  <defaults mode=\x27fast\x27 retries=\"3\"></defaults>"
  for (i = 1; i <= n; i++) {
    if (i % 10 == 0)
      printf "  <item id=\"i%d\" name=\"n%d\" kind=\"text\" owner=\"ops\" size=\"%d\">note %d &amp; more</item>\n", i, i, i % 977, i
    else
      printf "  <item id=\"i%d\" name=\"n%d\" kind=\"plain\" owner=\"ops\" size=\"%d\"/>\n", i, i, i % 977
  }
  print "</root>"
}' >input.xml
# 100 distinct groups spread over the file, in no order (a fixed seed).
awk -v n="$items" -v m="$edits" 'BEGIN {
  srand(16)
  while (count < m) { k = int(rand() * n) + 1; if (!(k in seen)) { seen[k] = 1; count++; print k } }
}' >ids

# The same edits in each tool's form, and the expected result, made
# independently of both tools: the line of each picked id with its new name.
mapfile -t ids <ids
xmlstarlet_edits=()
for k in "${ids[@]}"; do
  echo "set root/item[@id='i$k'] name v$k" >>edits.zqb
  echo "set root/item[$k] name v$k" >>positions.zqb
  xmlstarlet_edits+=(-u "/root/item[@id='i$k']/@name" -v "v$k")
done
awk 'NR == FNR { picked["i" $1] = 1; next }
     match($0, /id="i[0-9]+"/) && (substr($0, RSTART + 4, RLENGTH - 5) in picked) {
       k = substr($0, RSTART + 5, RLENGTH - 6); sub("name=\"n" k "\"", "name=\"v" k "\"")
     }
     { print }' ids input.xml >expected.xml

run_method() {
  case $1 in
    edit) "$zqb" edit -f edits.zqb out.xml ;;
    positions) "$zqb" edit -f positions.zqb out.xml ;;
    set) for k in "${ids[@]}"; do "$zqb" set out.xml "root/item[@id='i$k']" name "v$k"; done ;;
    xmlstarlet) xmlstarlet ed -L "${xmlstarlet_edits[@]}" out.xml ;;
    floor) cat input.xml >out.xml ;;
  esac
}

methods=(edit set xmlstarlet floor positions)
declare -A times
echo "zqb $("$zqb" --version | head -1), xmlstarlet $(xmlstarlet --version | head -1)," \
  "$(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //'), $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "input: $items groups, $(stat -c %s input.xml) bytes, in $work; $edits edits, $rounds rounds"
for round in $(seq 1 "$rounds"); do
  line="round $round:"
  # Each round starts from another method, so that no method always runs
  # behind the same one.
  for i in "${!methods[@]}"; do
    method=${methods[$(( (i + round - 1) % ${#methods[@]} ))]}
    cp input.xml out.xml
    start=$EPOCHREALTIME
    run_method "$method"
    end=$EPOCHREALTIME
    seconds=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
    times[$method]+="$seconds "
    line+=" $method $seconds s"
    [ "$round" -eq 1 ] && cp out.xml "result-$method.xml"
  done
  echo "$line" >&2
done

# The outputs of round 1: both zqb forms must give the expected file byte for
# byte; xmlstarlet rewrites what it reads, so where its bytes differ it must
# give the same canonical form.
failed=0
for method in edit set positions; do
  shown="zqb $method"
  [ "$method" = positions ] && shown="zqb edit by item[k]"
  if cmp -s expected.xml "result-$method.xml"; then
    echo "$shown: the expected file, byte for byte"
  else
    echo "$shown: NOT the expected file"; failed=1
  fi
done
if cmp -s expected.xml result-xmlstarlet.xml; then
  echo "xmlstarlet ed: the expected file, byte for byte"
elif xmllint --c14n expected.xml >expected.c14n && xmllint --c14n result-xmlstarlet.xml >xmlstarlet.c14n &&
  cmp -s expected.c14n xmlstarlet.c14n; then
  echo "xmlstarlet ed: other bytes, the same canonical form as the expected file (xmllint --c14n)"
else
  echo "xmlstarlet ed: NOT the expected file"; failed=1
fi
cmp -s input.xml result-floor.xml || { echo "floor: the copy differs from the input"; failed=1; }

# One load and one save: the opens of the file and the renames onto it.
cp input.xml out.xml
strace -f -qq -o strace.log -e trace=open,openat,rename,renameat,renameat2 "$zqb" edit -f edits.zqb out.xml
opens=$(grep -c '"out.xml", O_RDONLY' strace.log || true)
renames=$(grep -c 'rename.*, "out.xml"' strace.log || true)
echo "zqb edit of $edits edits: $opens open(s) of the file for reading, $renames rename(s) onto it (strace)"
[ "$opens" -eq 1 ] && [ "$renames" -eq 1 ] || failed=1

# min and median of each method's rounds, and the ratios of the medians.
median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
minimum() { tr ' ' '\n' | grep . | sort -g | head -1; }
floor_median=$(median <<<"${times[floor]}")
edit_median=$(median <<<"${times[edit]}")
echo
printf '| %-40s | %8s | %8s | %8s | %10s |\n' "$edits edits, $(( $(stat -c %s input.xml) / 1000000 )) MB file" "min s" "median s" "/ floor" "/ zqb edit"
printf '|%s|%s:|%s:|%s:|%s:|\n' "$(printf -- '-%.0s' {1..42})" "---------" "---------" "---------" "-----------"
for method in "${methods[@]}"; do
  case $method in
    edit) label="zqb edit -f SCRIPT (one call)" ;;
    positions) label="the same by item[k]: zqb edit" ;;
    set) label="zqb set, $edits calls" ;;
    xmlstarlet) label="xmlstarlet ed -L, $edits -u in one call" ;;
    floor) label="floor: cat FILE > OUT" ;;
  esac
  med=$(median <<<"${times[$method]}")
  printf '| %-40s | %8.3f | %8.3f | %8.1f | %10.2f |\n' "$label" "$(minimum <<<"${times[$method]}")" "$med" \
    "$(awk -v a="$med" -v b="$floor_median" 'BEGIN { print a / b }')" \
    "$(awk -v a="$med" -v b="$edit_median" 'BEGIN { print a / b }')"
done
[ "$failed" -eq 0 ] || { echo "some output was wrong" >&2; exit 1; }
