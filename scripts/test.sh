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
  [[ -x build/wine/charset ]] || linux
  (cd tests/browser && npm ci --no-audit --no-fund --loglevel=error &&
    CHARSET_PROGRAM="$PWD/../../build/wine/charset" node --test)
}
lint() {
  # clang-tidy reads these builds' compile commands.
  for preset in sanitize fuzz win32; do cmake --preset "$preset" >/dev/null; done
  bash scripts/lint.sh
}

# Every stage, once, in the order the whole command runs them:
# NAME|PART|TITLE|COMMAND. NAME runs it alone (a row named - is a further
# step of the named one above it); PART is the part of install-deps.sh it
# needs; COMMAND, a function above with its words.
stages=(
  "native|--first|Linux program and its tests, built|linux"
  "-|--first|Windows program (MinGW-w64, as released, run under Wine)|windows"
  "-|--first|Unit tests, end-to-end tests on both programs|native"
  "sanitize|--checks|The same tests built with clang, under AddressSanitizer and UBSan|sanitize"
  "arm64|--checks|The arm64 program and the same tests, under qemu-user|arm arm64"
  "armhf|--checks|The armhf program and the same tests, under qemu-user|arm armhf"
  "fuzz|--checks|A short fuzzing run of the word rule and the number conversion|fuzz"
  "lint|--checks|Static analysis: clang-tidy, cppcheck and reuse|lint"
  "release|--package|Release artifacts: built, checked, installed, and built again byte for byte|release"
  "browsers|--all|The pages in every browser engine and the text browsers|browsers"
)
# What each part installed meanwhile brings, for the whole command's
# waits; the release's packages come with everything else's.
declare -A brings=(
  [--first]="MinGW-w64 and Wine" [--checks]="clang and the ARM compilers and libraries"
  [--all]="The other packages"
)
meanwhile_part() { [[ $1 == --package ]] && echo --all || echo "$1"; }

if [[ ${1:-} == --list ]]; then
  group=
  for entry in "${stages[@]}"; do
    IFS='|' read -r name _ title _ <<<"$entry"
    if [[ $name != - ]]; then
      [[ -z $group ]] || echo "$group"
      group=$(printf '%-9s %s' "$name" "$title")
    else
      group+="; $title"
    fi
  done
  echo "$group"
  exit 0
fi

# Some stages alone: each named one with its further steps and what it
# stands on, in the order the whole command runs them.
if (($# > 0)); then
  parts=()
  for wanted in "$@"; do
    found=
    for entry in "${stages[@]}"; do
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
  chosen=
  for entry in "${stages[@]}"; do
    IFS='|' read -r name _ title command <<<"$entry"
    if [[ $name != - ]]; then
      chosen=
      [[ " $* " != *" $name "* ]] || chosen=yes
    fi
    [[ -z $chosen ]] || stage "$title" $command
  done
  exit 0
fi

stage "Packages the Linux program's tests need, that this machine lacks" bash scripts/install-deps.sh --tests
mkdir -p build
install_meanwhile --first --checks --all
waited=()
for entry in "${stages[@]}"; do
  IFS='|' read -r name part title command <<<"$entry"
  part=$(meanwhile_part "$part")
  # The first build, which takes both processors, runs while Wine is
  # downloaded and installed; the chroots are fetched after it.
  if [[ $command != linux && " ${waited[*]} " != *" $part "* ]]; then
    stage "${brings[$part]}, installed meanwhile" installed "$part"
    waited+=("$part")
  fi
  stage "$title" $command
  [[ $command != linux ]] || fetch_chroots
done
