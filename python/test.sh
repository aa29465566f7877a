#!/usr/bin/env bash
# Builds the Python package zqb offline into a venv (build/python-venv, made
# with Debian's python3 and its site packages) and runs its tests with
# pytest; one of them builds the wheel and installs it into a fresh venv.
#
#   bash python/test.sh [PYTEST ARGS...]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/prerequisites.sh
# Debian's Python (whatever python3 comes first on the PATH), its headers,
# venv, build tools, pybind11, pytest, and lxml for the comparisons.
require_prerequisites "the Python package's tests" cmake g++ make binutils python3 python3-dev python3-venv \
  python3-pip python3-setuptools python3-wheel python3-build python3-pybind11 pybind11-dev python3-pytest python3-lxml

python=/usr/bin/python3
venv=build/python-venv
[ -x "$venv/bin/python" ] || "$python" -m venv --system-site-packages "$venv"
"$venv/bin/python" -m pip install --no-build-isolation --no-index --force-reinstall --no-deps -q ./python
cd python
set +e
"../$venv/bin/python" -m pytest -q -p no:cacheprovider tests "$@" | tee ../build/python-tests.log
status=${PIPESTATUS[0]}
set -e
echo "result: $(grep -E '^[0-9]+ (passed|failed)|[0-9]+ passed' ../build/python-tests.log | tail -n 1)"
exit "$status"
