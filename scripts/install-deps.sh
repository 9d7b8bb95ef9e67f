#!/usr/bin/env bash
# Installs, on Debian 12 or 13 as root, what the project needs and this
# machine lacks; installs nothing that is already there, so it is safe to
# run again. Every package is named as both Debians name it.
#   --build     only what building the Linux program needs
#   --tests     that, what building its tests needs, and mmdebstrap, with
#               which the test command makes the systems the release is
#               built and tested in beside its first stages
#   --first     that, and what the Windows program and the tests under Wine
#               need
#   --checks    that, and what the other tests and the static analysis
#               need (the test command installs each part while the stages
#               before it run)
#   --package   what building and checking the release artifacts needs
#   (none), --all  everything the tests need
#   --tools     that, and what the benchmark and the pictures need
#               (bench/run.sh and scripts/screenshot.sh install it)
set -euo pipefail
export LC_ALL=C.UTF-8
# The targets' triplets come from dpkg-architecture, in dpkg-dev.
source "$(dirname "$0")/apt.bash"
if ! command -v dpkg-architecture >/dev/null; then
  apt_update
  apt_install dpkg-dev
fi
source "$(dirname "$0")/release/facts.bash"

packages=(g++ cmake make)
# The ARM targets: Debian's cross compiler, and the target's own C library
# and runtime libraries from its multiarch packages, which the programs
# link and run with under qemu.
cross=(qemu-user-static)
native=$(dpkg --print-architecture)
for arch in "${linux_targets[@]}"; do
  [[ $arch != "$native" ]] || continue
  cross+=("g++-$(triplet "$arch")" "libc6-dev:$arch" "libc6:$arch" "libstdc++6:$arch" "libgcc-s1:$arch")
done
# The Windows programs: the MinGW-w64 compiler, and python3 to draw their icon.
windows=(g++-mingw-w64-i686-posix python3 wine wine32:i386 wine64)
release=(git build-essential dpkg-dev libgtest-dev lintian blhc devscripts mandoc man-db python3-pefile
         python3-debian python3-license-expression autopkgtest mmdebstrap disorderfs
         diffoscope-minimal zip unzip faketime wixl msitools gir1.2-libmsi-1.0 python3-gi
         "${windows[@]}" "${cross[@]}")
# The unit and end-to-end tests, and those under Wine.
tests=(libgtest-dev libgmock-dev mmdebstrap)
first=("${tests[@]}" xvfb xauth xdotool "${windows[@]}")
# The static analysis.
analysis=(clang-tidy cppcheck reuse)
# The sanitizers, the fuzzer, the ARM programs under qemu, and the static
# analysis.
checks=("${first[@]}" clang libclang-rt-dev "${cross[@]}" "${analysis[@]}")
for arch in "${linux_targets[@]}"; do
  [[ $arch == "$native" ]] || checks+=("libgtest-dev:$arch")
done
# The browsers.
browsers=(chromium firefox-esr webkit2gtk-driver w3m lynx)
# The benchmark's measures, and what puts the pictures together.
tools=(hyperfine valgrind strace time imagemagick)
case "${1:-}" in
  --build) ;;
  --tests) packages+=("${tests[@]}") ;;
  --first) packages+=("${first[@]}") ;;
  --checks) packages+=("${checks[@]}") ;;
  --package) packages+=("${release[@]}") ;;
  --tools) packages+=("${checks[@]}" "${analysis[@]}" "${release[@]}" "${browsers[@]}" "${tools[@]}") ;;
  *) packages+=("${checks[@]}" "${analysis[@]}" "${release[@]}" "${browsers[@]}") ;;
esac

have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'ok installed'; }
need=()
for p in "${packages[@]}"; do have "$p" || need+=("$p"); done
# The browser test and the check of the release's bill of materials run on
# Node.js; any Node.js 18 or later will do, so one that came from elsewhere
# is kept rather than replaced.
case "${1:-}" in
  --build | --tests | --first | --checks) ;;
  *) command -v npm >/dev/null || need+=(nodejs npm) ;;
esac

((${#need[@]})) || exit 0
# Wine's 32-bit half and the ARM C libraries come from other architectures'
# packages.
for arch in i386 "${linux_targets[@]}"; do
  if [[ " ${need[*]} " == *":$arch "* ]] && ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
    dpkg --add-architecture "$arch"
  fi
done
export DEBIAN_FRONTEND=noninteractive
# Another apt run (an unattended upgrade, a packaging beside this one) may
# hold the lock for a while: wait for it rather than fail.
apt_update
apt_install "${need[@]}"
