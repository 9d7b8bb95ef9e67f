#!/usr/bin/env bash
# Builds the Linux program alone: build/native/charset.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --build
cmake --preset native -DCHARSET_TESTS=OFF >/dev/null
cmake --build --preset native -j2
