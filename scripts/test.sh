#!/usr/bin/env bash
# Installs what is missing, builds both programs and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

echo "== Windows program (MinGW-w64, as released, run under Wine)"
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j2

echo "== Linux program, unit tests, end-to-end tests on both programs"
cmake --preset native -DCHARSET_TESTS=ON -DCHARSET_WIN32_EXE="$PWD/build/win32/charset.exe" >/dev/null
cmake --build --preset native -j2
ctest --preset native -j2

echo "== The same unit and end-to-end tests, built with clang, under AddressSanitizer and UBSan"
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j2
ctest --preset sanitize -j2

echo "== A short fuzzing run of the word rule and the number conversion"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j2
bash scripts/fuzz.sh 25

echo "== Static analysis: clang-tidy and cppcheck"
bash scripts/lint.sh

echo "== Release artifacts: built, checked, installed, and built again byte for byte"
bash scripts/package.sh
bash tests/release/install_deb.sh
bash tests/release/reproducible.sh

echo "== The pages in the system's headless Chromium"
(cd tests/browser && npm ci --no-audit --no-fund --loglevel=error &&
  CHARSET_PROGRAM="$PWD/../../build/native/charset" node --test)
