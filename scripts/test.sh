#!/usr/bin/env bash
# Installs what is missing, builds every program and runs every test; at the
# end, each stage's wall time, and which stage failed if one did. Needs root
# on Debian 12 or 13 (it installs packages). Nothing it starts outlives it.
#   bash scripts/test.sh            every stage
#   bash scripts/test.sh --list     the stages' short names, one a line
#   bash scripts/test.sh NAME...    those stages alone, after installing
#                                   what they need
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
  if [[ -n $chroots ]]; then
    source scripts/chroot.bash
    for root in "$chroots"/buildd*/ "$chroots"/testbeds/*/; do
      [[ ! -d $root ]] || remove_chroot "${root%/}"
    done
    rm -rf --one-file-system "$chroots"
  fi
  # The tests' Wine server ends, and leaves nothing in /tmp.
  (source scripts/release/facts.bash && wine_forget "$PWD/build/wineprefix") >/dev/null 2>&1 || true
  # Should a stage fail, apt is not left half-way through an install.
  if [[ -n ${installing:-} ]]; then
    touch build/install-no-more
    wait "$installing" 2>/dev/null || true
  fi
  # Nothing ran (a list, a name no stage has): no times to tell.
  ((${#times[@]} > 0)) || [[ -n $current ]] || exit "$status"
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
# The clean system the Debian packages are built in and the fresh Debian
# systems they are tested on are mostly download: made beside the stages
# before the packaging, which takes them (CHARSET_BUILDD, CHARSET_TESTBEDS).
chroots=
fetch_chroots() {
  chroots=$(mktemp -d -t charset-chroots.XXXXXX)
  beside bash scripts/release/buildd.sh "$chroots/buildd" >/dev/null 2>&1
  beside bash tests/release/testbeds.sh "$chroots/testbeds" >/dev/null 2>&1
  export CHARSET_BUILDD=$chroots/buildd CHARSET_TESTBEDS=$chroots/testbeds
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

# The stages that can be run alone: NAME|the packages they need (a part of
# install-deps.sh)|what they do.
catalogue=(
  "native|--first|the Linux program and the Windows programs built; unit tests, the system layer's tests, the end-to-end suite on both (as root, as an ordinary user, in a terminal), charsetw.exe in a virtual display"
  "sanitize|--checks|the same tests built with clang, under AddressSanitizer and UBSan"
  "arm64|--checks|the arm64 program and the same tests, under qemu-user"
  "armhf|--checks|the armhf program and the same tests, under qemu-user"
  "fuzz|--checks|a short fuzzing run of the word rule and the number conversion"
  "lint|--checks|static analysis: clang-tidy, cppcheck and reuse"
  "release|--package|a trial packaging: every artifact built and every release check run on it"
  "browsers|--all|the pages in every browser engine and the text browsers"
)
if [[ ${1:-} == --list ]]; then
  for entry in "${catalogue[@]}"; do
    IFS='|' read -r name _ what <<<"$entry"
    printf '%-9s %s\n' "$name" "$what"
  done
  exit 0
fi

# Some stages alone: each named one with what it stands on, in the order
# the whole command runs them.
if (($# > 0)); then
  parts=() chosen=()
  for wanted in "$@"; do
    found=
    for entry in "${catalogue[@]}"; do
      IFS='|' read -r name part _ <<<"$entry"
      [[ $name == "$wanted" ]] || continue
      found=1
      [[ " ${parts[*]} " == *" $part "* ]] || parts+=("$part")
    done
    [[ -n $found ]] || { echo "test.sh: no stage is named '$wanted'; bash scripts/test.sh --list names them" >&2; exit 2; }
  done
  mkdir -p build
  for part in "${parts[@]}"; do
    stage "Packages for $part, that this machine lacks" bash scripts/install-deps.sh "$part"
  done
  [[ " $* " != *" release "* ]] || fetch_chroots
  for entry in "${catalogue[@]}"; do
    IFS='|' read -r name _ _ <<<"$entry"
    [[ " $* " == *" $name "* ]] || continue
    case $name in
      native)
        stage "Linux program and its tests, built" linux
        stage "Windows program (MinGW-w64, as released, run under Wine)" windows
        stage "Unit tests, end-to-end tests on both programs" native ;;
      sanitize) stage "The same tests built with clang, under AddressSanitizer and UBSan" sanitize ;;
      arm64 | armhf) stage "The $name program and the same tests, under qemu-user" arm "$name" ;;
      fuzz) stage "A short fuzzing run of the word rule and the number conversion" fuzz ;;
      lint)
        # clang-tidy reads these builds' compile commands.
        for preset in sanitize fuzz win32; do cmake --preset "$preset" >/dev/null; done
        stage "Static analysis: clang-tidy, cppcheck and reuse" bash scripts/lint.sh ;;
      release) stage "Release artifacts: built, checked, installed, and built again byte for byte" release ;;
      browsers)
        [[ -x build/wine/charset ]] || stage "Linux program and its tests, built" linux
        stage "The pages in every browser engine and the text browsers" browsers ;;
    esac
  done
  exit 0
fi

stage "Packages the Linux program's tests need, that this machine lacks" bash scripts/install-deps.sh --tests
mkdir -p build
install_meanwhile --first --checks --all
stage "Linux program and its tests, built" linux
# (After the first build, which takes both processors, and while Wine is
# downloaded and installed.)
fetch_chroots
stage "MinGW-w64 and Wine, installed meanwhile" installed --first
stage "Windows program (MinGW-w64, as released, run under Wine)" windows
stage "Unit tests, end-to-end tests on both programs" native
stage "clang and the ARM compilers and libraries, installed meanwhile" installed --checks
stage "The same tests built with clang, under AddressSanitizer and UBSan" sanitize
stage "The arm64 program and the same tests, under qemu-user" arm arm64
stage "The armhf program and the same tests, under qemu-user" arm armhf
stage "A short fuzzing run of the word rule and the number conversion" fuzz
stage "Static analysis: clang-tidy, cppcheck and reuse" bash scripts/lint.sh
stage "The other packages, installed meanwhile" installed --all
stage "Release artifacts: built, checked, installed, and built again byte for byte" release
stage "The pages in every browser engine and the text browsers" browsers
