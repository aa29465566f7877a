#!/usr/bin/env bash
# Builds the library and runs every test: the Linux suite under
# AddressSanitizer and UndefinedBehaviorSanitizer, then the release build's,
# then each fuzz target for a bounded time, then the Debian package, then
# the Windows DLL under wine.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/prerequisites.sh
# acl and attr: the tools the tests of a saved file's ACL and attributes read it with.
install_prerequisites cmake g++ make libgtest-dev binutils pkgconf acl attr

jobs=$(nproc)
for preset in asan release; do
  cmake --preset "$preset" -Wno-dev >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done

# Every fast path under the coverage-guided fuzzer, about 20 seconds each.
bash scripts/fuzz.sh

# The release build as a Debian package: made, installed, removed.
bash scripts/test-package.sh

# The same sources as a 32-bit Windows DLL, tested under wine.
bash scripts/test-windows.sh
