#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UndefinedBehavior-
# Sanitizer) and runs each for a bounded time from its seed corpus in
# fuzz/corpus. Fails on the first finding: the input that shows it is left in
# build/fuzz-runs/<target>/, and the run's output says what differs. Exits
# with 77 when clang is missing and cannot be installed (not root).
#   bash scripts/fuzz.sh [seconds per target, default 20] [target ...]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/prerequisites.sh
require_prerequisites "fuzz runs" "${ZQB_PACKAGES_FUZZ[@]}"

seconds=${1:-20}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(load mask select calls cipher xml_rules api paths)

jobs=$(nproc)
[ "$jobs" -le 8 ] || jobs=8
cmake --preset fuzz -Wno-dev >/dev/null
cmake --build --preset fuzz -j "$jobs"
echo "fuzz targets built: ${targets[*]}, ${seconds}s each"

# The targets that save write their scratch files under TMPDIR: in memory
# where there is a tmpfs, so that a slow disk's syncs cannot time a run out.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
runs="build/fuzz-runs"
for target in "${targets[@]}"; do
  work="$runs/$target"
  rm -rf "$work"
  mkdir -p "$work/corpus"
  options=()
  [ "$target" = cipher ] || options+=(-dict=fuzz/xml.dict)
  # New inputs go to a scratch corpus; the seeds in the repository stay as they are.
  if ! "build/fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 "${options[@]}" \
      -print_final_stats=1 -artifact_prefix="$work/" "$work/corpus" "fuzz/corpus/$target" >"$work/log" 2>&1; then
    tail -n 60 "$work/log"
    what=$(grep -m 1 -E 'check failed|^SUMMARY|ERROR: libFuzzer|==ERROR' "$work/log" | cut -c 1-160)
    echo "fuzz target $target: finding (${what:-see the log}), input in $work/" >&2
    exit 1
  fi
  line=$(grep -E '^#[0-9]+.*(DONE|cov:)' "$work/log" | tail -n 1)
  echo "fuzz target $target: ${seconds}s, no finding: $line"
done
echo "result: ${#targets[@]} fuzz targets, ${seconds}s each, no finding"
