#!/usr/bin/env bash
# Installs what is missing, builds every program and runs every test; at the
# end, each stage's wall time. Needs root on Debian 12 (it installs packages).
set -euo pipefail
cd "$(dirname "$0")/.."

times=()
# stage NAME COMMAND...: runs one stage and keeps its wall time.
stage() {
  local name=$1 start=$SECONDS
  shift
  echo "== $name"
  "$@"
  times+=("$(printf '%4d s  %s' $((SECONDS - start)) "$name")")
}

windows() {
  cmake --preset win32 >/dev/null
  cmake --build --preset win32 -j2
}
native() {
  cmake --preset native -DCHARSET_TESTS=ON -DCHARSET_WIN32_EXE="$PWD/build/win32/charset.exe" >/dev/null
  cmake --build --preset native -j2
  ctest --preset native -j2
}
sanitize() {
  cmake --preset sanitize >/dev/null
  cmake --build --preset sanitize -j2
  ctest --preset sanitize -j2
}
# A program built for an ARM processor, and its tests, run under qemu-user.
arm() {
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j2
  ctest --preset "$1" -j2
}
fuzz() {
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz -j2
  bash scripts/fuzz.sh 25
}
release() {
  # A release carries the source of the glibc its static programs link; where
  # the package archive does not serve it (this project's machines get 404
  # for the security archive's sources), the artifacts are still built and
  # checked, but are no release. The source is fetched and checked wherever
  # it is served.
  export CHARSET_WITHOUT_GLIBC_SOURCE=1
  local version
  version=$(dpkg-parsechangelog -S Version)
  bash scripts/package.sh --no-check
  # Packaging again elsewhere goes on beside the checks, which mostly wait on
  # emulators, apt and Wine.
  bash tests/release/reproducible.sh >build/reproducible.log 2>&1 &
  local again=$!
  bash tests/release/check_artifacts.sh "$version"
  bash tests/release/install_deb.sh
  bash tests/release/msi_test.sh "$version"
  local status=0
  wait $again || status=$?
  cat build/reproducible.log
  return $status
}
# The packages the release and the browsers need, installed while the
# stages before them run; waited for, and shown if they failed.
rest_of_packages() {
  wait "$installing" || { cat build/install-deps.log; return 1; }
}
browsers() {
  (cd tests/browser && npm ci --no-audit --no-fund --loglevel=error &&
    CHARSET_PROGRAM="$PWD/../../build/native/charset" node --test)
}

stage "Packages the first tests need, that this machine lacks" bash scripts/install-deps.sh --checks
mkdir -p build
bash scripts/install-deps.sh >build/install-deps.log 2>&1 &
installing=$!
# Should a stage fail, apt is not left half-way through an install.
trap 'wait "$installing" 2>/dev/null || true' EXIT
stage "Windows program (MinGW-w64, as released, run under Wine)" windows
stage "Linux program, unit tests, end-to-end tests on both programs" native
stage "The same tests built with clang, under AddressSanitizer and UBSan" sanitize
stage "The arm64 program and the same tests, under qemu-user" arm arm64
stage "The armhf program and the same tests, under qemu-user" arm armhf
stage "A short fuzzing run of the word rule and the number conversion" fuzz
stage "Static analysis: clang-tidy and cppcheck" bash scripts/lint.sh
stage "The other packages, installed meanwhile" rest_of_packages
stage "Release artifacts: built, checked, installed, and built again byte for byte" release
stage "The pages in every browser engine and the text browsers" browsers

echo "== Wall time of each stage"
printf '%s\n' "${times[@]}"
