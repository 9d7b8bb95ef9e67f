#!/usr/bin/env bash
# Installs what is missing, builds both programs and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

echo "== Windows program (MinGW-w64, run under Wine)"
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j2

echo "== Linux program, unit tests, end-to-end tests on both programs"
cmake --preset native -DCHARSET_TESTS=ON -DCHARSET_WIN32_EXE="$PWD/build/win32/charset.exe" >/dev/null
cmake --build --preset native -j2
ctest --preset native -j2
