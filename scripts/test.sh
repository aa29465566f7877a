#!/usr/bin/env bash
# Builds the library and runs every test, in stages:
#   docs           every relative link and anchor of the Markdown files
#   prerequisites  as root, installs the Debian packages the stages need
#                  (scripts/prerequisites.sh): the build tools, clang, dpkg-dev
#                  and lintian, and for the Windows stage the i386
#                  architecture, wine and mingw-w64 (about 250 packages)
#   asan           the Linux suite under AddressSanitizer and UBSan
#   release        the Linux suite in the release build
#   tsan           under ThreadSanitizer, the suite's program only and the
#                  cases of several threads and of the new interface (the
#                  whole suite under it is the tsan preset's, for developers)
#   python         the Python package: built offline into a venv, its pytest
#                  suite, a wheel installed into a fresh venv (python/test.sh)
#   fuzz           each fuzz target for about 20 seconds (scripts/fuzz.sh)
#   package        the Debian packages: made, checked with lintian,
#                  installed, used and removed (scripts/test-package.sh)
#   windows        the 32-bit Windows DLL, its suite under wine
#                  (scripts/test-windows.sh)
# One line per stage with its time, a progress line every 20 seconds while a
# stage runs, and a summary at the end. Each stage's whole output is kept in
# build/test-logs/STAGE.log; the end of it is shown when the stage fails.
#
#   bash scripts/test.sh [STAGE ...]     default: every stage, in this order
#
# A stage that cannot run here (not root, so its tools cannot be installed)
# is skipped and says why. With CI=true a skipped stage fails the run, unless
# ZQB_ALLOW_SKIP names it (ZQB_ALLOW_SKIP="windows fuzz").
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/prerequisites.sh

all_stages=(docs prerequisites asan release tsan python fuzz package windows)
stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=("${all_stages[@]}")
for stage in "${stages[@]}"; do
  [[ " ${all_stages[*]} " == *" $stage "* ]] || { echo "unknown stage $stage; the stages: ${all_stages[*]}" >&2; exit 2; }
done

jobs=$(nproc)
[ "$jobs" -le 8 ] || jobs=8
logs=build/test-logs
mkdir -p "$logs"
key_file=build/default-key
[ -e "$key_file" ] && key_was_there=1 || key_was_there=0

stage_docs() {
  require_prerequisites "link check" "${ZQB_PACKAGES_DOCS[@]}"
  local out
  out=$(python3 scripts/check-links.py) || { echo "$out"; return 1; }
  echo "$out"
  echo "result: ${out##*$'\n'}"
}
stage_prerequisites() {
  local wanted=("${ZQB_PACKAGES_BUILD[@]}") stage
  for stage in "${stages[@]}"; do
    case $stage in
      docs) wanted+=("${ZQB_PACKAGES_DOCS[@]}") ;;
      fuzz) wanted+=("${ZQB_PACKAGES_FUZZ[@]}") ;;
      package) wanted+=("${ZQB_PACKAGES_PACKAGE[@]}") ;;
      windows) wanted+=("${ZQB_PACKAGES_WINDOWS[@]}") ;;
    esac
  done
  mapfile -t wanted < <(printf '%s\n' "${wanted[@]}" | sort -u)
  require_prerequisites "installing the prerequisites" "${wanted[@]}"
  echo "result: ${#wanted[@]} packages wanted, all installed"
}
linux_suite() {
  cmake --preset "$1" -Wno-dev && cmake --build --preset "$1" -j "$jobs" && ctest --preset "$1" -j "$jobs"
}
stage_asan() { linux_suite asan; }
stage_release() { linux_suite release; }
stage_tsan() {
  cmake --preset tsan -Wno-dev && cmake --build --preset tsan -j "$jobs" --target zqbdll_tests &&
    ctest --preset tsan -j "$jobs" -R '^(ThreadsTest|StaticInitTest|ApiTest|ApiFuzzFindingsTest|ExactTextTest|XmlStructureTest|XmlValuesTest)\.'
}
stage_python() { bash python/test.sh; }
stage_fuzz() { bash scripts/fuzz.sh; }
stage_package() { bash scripts/test-package.sh; }
stage_windows() { bash scripts/test-windows.sh; }

duration() { printf '%dm%02ds' $(($1 / 60)) $(($1 % 60)); }

# What a stage's log says about its outcome: ctest's counts, or the stage's
# own "result:" line.
stage_detail() {
  local log=$1 counts skipped
  counts=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  if [ -n "$counts" ]; then
    skipped=$(sed -n '/The following tests did not run:/,/^$/p' "$log" | grep -c '(Skipped)' || true)
    sed -E 's/^[0-9]+% tests passed, ([0-9]+) tests? failed out of ([0-9]+).*/\2 tests, \1 failed/' <<<"$counts" |
      tr -d '\n'
    [ "$skipped" -eq 0 ] || printf ', %d skipped (%s)' "$skipped" \
      "$(sed -n '/The following tests did not run:/,/^$/p' "$log" | grep '(Skipped)' |
        sed -E 's/^[[:space:]]*[0-9]+ - ([^ ]+).*/\1/' | paste -sd, -)"
    echo
  else
    grep '^result: ' "$log" | sed 's/^result: //' | awk '{ printf "%s%s", (NR > 1 ? "; " : ""), $0 } END { print "" }'
  fi
}

# What failed, for the summary (which may be all a CI report keeps): ctest's
# failed tests, or else the log's last line (a fuzz target and its input).
failure_detail() {
  local log=$1 failed
  failed=$(sed -n '/The following tests FAILED:/,/^Errors/p' "$log" | grep -E '^[[:space:]]*[0-9]+ - ' |
    sed -E 's/^[[:space:]]*[0-9]+ - ([^ ]+).*/\1/' | paste -sd, -)
  if [ -n "$failed" ]; then echo "failed $failed" | cut -c 1-300; else tail -n 1 "$log" | tr -d '\r' | cut -c 1-200; fi
}

echo "stages: ${stages[*]}; each stage's output goes to $logs/STAGE.log"
[ "$(id -u)" -eq 0 ] || echo "not root: a stage whose Debian packages are missing is skipped"
declare -A outcome detail took
failures=0
for stage in "${stages[@]}"; do
  log="$logs/$stage.log"
  echo "[$stage] started"
  started=$SECONDS
  # Appending, so that apt-get's output ($ZQB_INSTALL_LOG) and the stage's
  # own lines keep their order.
  : >"$log"
  (
    export ZQB_INSTALL_LOG=/dev/stdout
    set -e
    "stage_$stage"
  ) >>"$log" 2>&1 &
  pid=$!
  next=$((SECONDS + 20))
  while kill -0 "$pid" 2>/dev/null; do
    sleep 1
    if [ "$SECONDS" -ge "$next" ]; then
      last=$(tail -n 1 "$log" 2>/dev/null | tr -d '\r' | cut -c 1-100)
      echo "  [$stage] $(duration $((SECONDS - started))): ${last:-working}"
      next=$((SECONDS + 20))
    fi
  done
  wait "$pid"
  status=$?
  took[$stage]=$(duration $((SECONDS - started)))
  case $status in
    0)
      outcome[$stage]=passed
      detail[$stage]=$(stage_detail "$log") ;;
    77)
      outcome[$stage]=skipped
      detail[$stage]=$(grep -i 'skipped' "$log" | tail -n 1) ;;
    *)
      outcome[$stage]=failed
      detail[$stage]="exit status $status, see $log: $(failure_detail "$log")"
      failures=$((failures + 1))
      echo "----- the end of $log"
      tail -n 40 "$log"
      echo "-----" ;;
  esac
  echo "[$stage] ${outcome[$stage]} in ${took[$stage]}${detail[$stage]:+: ${detail[$stage]}}"
done

echo
echo "summary"
skipped_in_ci=()
for stage in "${stages[@]}"; do
  printf '  %-14s %-8s %8s  %s\n' "$stage" "${outcome[$stage]}" "${took[$stage]}" "${detail[$stage]}"
  if [ "${outcome[$stage]}" = skipped ] && [ "${CI:-}" = true ] && [[ " ${ZQB_ALLOW_SKIP:-} " != *" $stage "* ]]; then
    skipped_in_ci+=("$stage")
  fi
done
if [ -e "$key_file" ]; then
  made="an earlier run made it"
  [ "$key_was_there" -eq 1 ] || made="this run made it"
  echo "  cipher key: no ZQB_DEFAULT_KEY was given, so the builds use the random key in $key_file ($made);"
  echo "  tokens they make decrypt only in builds with that key (docs/tokens.md)"
fi
if [ ${#skipped_in_ci[@]} -gt 0 ]; then
  echo "CI: stages skipped: ${skipped_in_ci[*]}; a CI run must run them (or name them in ZQB_ALLOW_SKIP)" >&2
  failures=$((failures + ${#skipped_in_ci[@]}))
fi
if [ "$failures" -gt 0 ]; then
  echo "FAILED" >&2
  exit 1
fi
echo "all stages passed or skipped as shown"
