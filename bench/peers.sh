#!/usr/bin/env bash
# The peer comparison in one command: installs the peers' development
# packages, builds the drivers and the library in one release build, and runs
# every workload. Full mode (1, 10 and 100 MB, a few minutes) by default;
# --quick runs 1 and 10 MB within a minute.
#
#   bash bench/peers.sh [--quick]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/prerequisites.sh
install_prerequisites cmake g++ make libpugixml-dev libtinyxml2-dev libxml2-dev

cmake --preset peers -Wno-dev >/dev/null
cmake --build --preset peers -j "$(( $(nproc) < 8 ? $(nproc) : 8 ))" >/dev/null
# Documents and outputs live in memory where the machine has a tmpfs, so that
# the floor and every save measure the copy, not the disk's write-back.
base=${TMPDIR:-/tmp}
[ -d /dev/shm ] && [ -w /dev/shm ] && base=/dev/shm
work=$(mktemp -d "$base/zqbdll-peers.XXXXXX")
trap 'rm -rf "$work"' EXIT
build/peers/bench/peers/peers_runner "$@" build/peers/bench/peers "$work"
