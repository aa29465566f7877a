#!/usr/bin/env bash
# Builds the library and the example host program, and runs it on the sample document.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/prerequisites.sh
install_prerequisites "${ZQB_PACKAGES_BUILD[@]}"
cmake --preset release -Wno-dev >/dev/null
cmake --build --preset release -j "$(nproc)" --target read_settings
cd examples && ../build/release/examples/read_settings sample.xml
