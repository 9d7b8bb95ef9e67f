#!/usr/bin/env bash
# Static analysis; any finding fails. clang-tidy reads every source through
# the compile commands of the clang builds (the sanitize preset for the
# program and its tests, the fuzz preset for the fuzz targets) and of the
# MinGW build for the Windows-only files and the Windows side of the layer
# test; cppcheck reads the program's own code; reuse says whether every file
# has its licence and copyright.
#   bash scripts/lint.sh     (after the sanitize, fuzz and win32 presets are configured)
set -euo pipefail
cd "$(dirname "$0")/.."

# Shows what clang-tidy found, without its progress lines.
tidy() {
  local log=$1
  shift
  run-clang-tidy -quiet -j 2 "$@" >"$log" 2>&1 && return
  grep -v -E '^(clang-tidy|[0-9]+ warnings? generated|Suppressed|Use -header-filter)' "$log"
  return 1
}

echo "-- clang-tidy: Linux sources"
tidy build/sanitize/tidy.log -p build/sanitize "$PWD/(app|runtime|tests)/"
tidy build/fuzz/tidy.log -p build/fuzz "$PWD/tests/fuzz/"

# clang reads the MinGW sources for the i686 Windows target, with the MinGW
# compiler's own header folders, which clang does not find by itself; GCC's
# link-time optimisation flags mean nothing to it.
echo "-- clang-tidy: Windows-only sources"
mingw_args=(-extra-arg=--target=i686-w64-mingw32 -extra-arg=-nostdinc++
            -extra-arg=-Wno-ignored-optimization-argument)
while read -r dir; do mingw_args+=("-extra-arg=-isystem$dir"); done < <(
  i686-w64-mingw32-g++-posix -E -x c++ -v - </dev/null 2>&1 |
    sed -n '/#include <...> search starts here/,/End of search list/s/^ //p')
tidy build/win32/tidy.log -p build/win32 "${mingw_args[@]}" '(_win32[.]cpp|/tests/win32/.*[.]cpp|/tests/os_layer_test[.]cpp)$'

echo "-- cppcheck: app/ and runtime/"
# Newer cppcheck stops following branches early unless told to go through
# them all, and says so as a finding; older cppcheck knows no such level.
level=()
# (Read whole: grep -q would leave the help to die of a broken pipe.)
[[ $(cppcheck --help) != *--check-level* ]] || level=(--check-level=exhaustive)
cppcheck --enable=warning,style,performance,portability --std=c++17 --inline-suppr \
  --error-exitcode=1 --quiet "${level[@]}" -I . app runtime

echo "-- reuse: every file's licence and copyright"
reuse lint >build/reuse.log 2>&1 || { cat build/reuse.log; exit 1; }
echo "no findings"
