#!/usr/bin/env bash
# Builds the Python package zqb offline into a venv (build/python-venv, made
# with Debian's python3 and its site packages) and runs its tests with
# pytest; one of them builds the wheel and installs it into a fresh venv.
# Then the same tests with the extension built with the sanitizers, and the
# package's types checked with mypy --strict.
#
#   bash python/test.sh [PYTEST ARGS...]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/prerequisites.sh
# Debian's Python, /usr/bin/python3 (not whichever python3 the PATH finds), its headers,
# venv, build tools, pybind11, pytest, and lxml for the comparisons.
require_prerequisites "the Python package's tests" cmake g++ make binutils python3 python3-dev python3-venv \
  python3-pip python3-setuptools python3-wheel python3-build python3-pybind11 pybind11-dev python3-pytest python3-lxml \
  python3-mypy

python=/usr/bin/python3
venv=build/python-venv
[ -x "$venv/bin/python" ] || "$python" -m venv --system-site-packages "$venv"
"$venv/bin/python" -m pip install --no-build-isolation --no-index --force-reinstall --no-deps -q ./python

# The same suite once more with the extension built with AddressSanitizer and
# UndefinedBehaviorSanitizer (the wheel's test aside), the runtimes preloaded
# into Debian's python3.
sanitized=build/python-asan
rm -rf "$sanitized/pkg"
mkdir -p "$sanitized/pkg"
cp -r python/src/zqb "$sanitized/pkg/"
flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S python -B "$sanitized/build" -Wno-dev -DCMAKE_BUILD_TYPE=Debug -DPython_EXECUTABLE="$python" \
  -Dpybind11_DIR="$("$python" -c 'import pybind11; print(pybind11.get_cmake_dir())')" \
  -DCMAKE_LIBRARY_OUTPUT_DIRECTORY="$PWD/$sanitized/pkg/zqb" -DZQB_DEFAULT_KEY_FILE="$PWD/build/default-key" \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$sanitized/build" --target _zqb -j "$(nproc | awk '{ print $1 < 8 ? $1 : 8 }')" >/dev/null

cd python
set +e
"../$venv/bin/python" -m pytest -q -p no:cacheprovider tests "$@" | tee ../build/python-tests.log
status=${PIPESTATUS[0]}
echo "the same under AddressSanitizer and UndefinedBehaviorSanitizer:"
LD_PRELOAD="$(gcc -print-file-name=libasan.so) $(gcc -print-file-name=libubsan.so)" ASAN_OPTIONS=detect_leaks=0 \
  PYTHONPATH="$PWD/../$sanitized/pkg" "$python" -m pytest -q -p no:cacheprovider tests --deselect tests/test_wheel.py \
  "$@" | tee ../build/python-asan-tests.log
sanitized_status=${PIPESTATUS[0]}
# The stubs of the compiled module (zqb/_zqb.pyi) stand in for it.
"$python" -m mypy --strict --no-incremental --cache-dir=/dev/null src/zqb | tee ../build/python-mypy.log
typed_status=${PIPESTATUS[0]}
set -e
echo "result: $(tail -n 1 ../build/python-tests.log); under the sanitizers: $(tail -n 1 ../build/python-asan-tests.log);" \
  "mypy --strict: $(tail -n 1 ../build/python-mypy.log)"
[ "$status" -eq 0 ] || exit "$status"
[ "$sanitized_status" -eq 0 ] || exit "$sanitized_status"
exit "$typed_status"
