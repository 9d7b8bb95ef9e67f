#!/usr/bin/env bash
# Installs what is missing, builds every program and runs every test; at the
# end, each stage's wall time, and which stage failed if one did. Needs root
# on Debian 12 or 13 (it installs packages). Nothing it starts outlives it.
set -euo pipefail
cd "$(dirname "$0")/.."
# Sorting, messages and tools' output are the same in every locale.
export LC_ALL=C.UTF-8 PYTHONDONTWRITEBYTECODE=1

times=()
current=
# stage NAME COMMAND...: runs one stage and keeps its wall time.
stage() {
  current=$1
  local start=$SECONDS
  shift
  echo "== $current"
  "$@"
  times+=("$(printf '%4d s  %s' $((SECONDS - start)) "$current")")
  current=
}
# Work going on beside the stages, each in a process group of its own, so
# that it is ended with all it started.
background=()
beside() {
  setsid "$@" &
  background+=($!)
}
finish() {
  local status=$?
  for pid in "${background[@]}"; do kill -- -"$pid" 2>/dev/null || true; done
  # Should a stage fail, apt is not left half-way through an install.
  if [[ -n ${installing:-} ]]; then
    touch build/install-no-more
    wait "$installing" 2>/dev/null || true
  fi
  echo "== Wall time of each stage"
  printf '%s\n' "${times[@]}"
  [[ -z $current ]] || echo "FAILED: $current"
  exit "$status"
}
trap finish EXIT

# The Linux program and its tests, built while the Windows tools install.
linux() {
  cmake --preset wine >/dev/null
  cmake --build --preset wine -j2
}
# The Windows programs; the Wine prefix the tests share is made meanwhile.
windows() {
  cmake --preset win32 >/dev/null
  beside ctest --preset wine -R '^wine_prefix$' >build/wine_prefix.log 2>&1
  prefix=${background[-1]}
  cmake --build --preset win32 -j2
}
# The Linux program's tests, with its end-to-end suite run on the Windows
# programs under Wine too.
native() {
  wait "$prefix" || { cat build/wine_prefix.log; return 1; }
  ctest --preset wine -j2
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
# A trial packaging: this tree's artifacts, which are no release, and every
# check a release runs on them.
release() {
  bash scripts/package.sh --trial
}
# Packages installed while stages that do not need them run, one part after
# another: install_meanwhile PART... starts them, installed PART waits for
# that part and shows apt's words if it failed. A failed run lets the part
# being installed end, and installs no more.
install_meanwhile() {
  rm -f build/install-deps.log build/installed-* build/install-no-more
  (for part in "$@"; do
    [[ ! -e build/install-no-more ]] || exit 1
    bash scripts/install-deps.sh "$part" >>build/install-deps.log 2>&1 || exit 1
    touch "build/installed-${part#--}"
  done) &
  installing=$!
}
installed() {
  local done=build/installed-${1#--}
  until [[ -e $done ]]; do
    if ! kill -0 "$installing" 2>/dev/null && [[ ! -e $done ]]; then
      cat build/install-deps.log
      return 1
    fi
    sleep 0.5
  done
}
browsers() {
  (cd tests/browser && npm ci --no-audit --no-fund --loglevel=error &&
    CHARSET_PROGRAM="$PWD/../../build/wine/charset" node --test)
}

stage "Packages the Linux program's tests need, that this machine lacks" bash scripts/install-deps.sh --tests
mkdir -p build
install_meanwhile --first --checks --all
stage "Linux program and its tests, built" linux
stage "MinGW-w64 and Wine, installed meanwhile" installed --first
stage "Windows program (MinGW-w64, as released, run under Wine)" windows
stage "Unit tests, end-to-end tests on both programs" native
stage "clang and the ARM compilers and libraries, installed meanwhile" installed --checks
stage "The same tests built with clang, under AddressSanitizer and UBSan" sanitize
stage "The arm64 program and the same tests, under qemu-user" arm arm64
stage "The armhf program and the same tests, under qemu-user" arm armhf
stage "A short fuzzing run of the word rule and the number conversion" fuzz
stage "The other packages, installed meanwhile" installed --all
stage "Static analysis: clang-tidy, cppcheck and reuse" bash scripts/lint.sh
stage "Release artifacts: built, checked, installed, and built again byte for byte" release
stage "The pages in every browser engine and the text browsers" browsers
