#!/usr/bin/env bash
# Installs, on Debian 12 as root, what the project needs and this machine
# lacks; installs nothing that is already there, so it is safe to run again.
#   --build     only what building the Linux program needs
#   --checks    what the tests before the release's need (the test command
#               installs the rest meanwhile)
#   --package   what building and checking the release artifacts needs
#   (none)      everything the tests need
set -euo pipefail

packages=(g++ cmake make)
release=(git build-essential debhelper dpkg-dev lintian devscripts mandoc man-db python3-pefile diffoscope-minimal
         zip unzip faketime g++-mingw-w64-i686-posix wine wine32:i386 wine64 wixl msitools gir1.2-libmsi-1.0
         python3-gi g++-aarch64-linux-gnu g++-arm-linux-gnueabihf qemu-user-static
         libc6-dev:arm64 libc6:arm64 libstdc++6:arm64 libgcc-s1:arm64
         libc6-dev:armhf libc6:armhf libstdc++6:armhf libgcc-s1:armhf)
# The unit, end-to-end and Wine tests, the sanitizers, the fuzzer, the
# analysis, and the ARM programs under qemu.
checks=(libgtest-dev libgmock-dev clang libclang-rt-14-dev clang-tidy cppcheck xvfb xauth xdotool
        g++-mingw-w64-i686-posix wine wine32:i386 wine64 g++-aarch64-linux-gnu g++-arm-linux-gnueabihf
        qemu-user-static libc6-dev:arm64 libc6:arm64 libstdc++6:arm64 libgcc-s1:arm64
        libc6-dev:armhf libc6:armhf libstdc++6:armhf libgcc-s1:armhf libgtest-dev:arm64 libgtest-dev:armhf)
# The browsers, and the tools of the benchmark and of the pictures.
browsers=(chromium firefox-esr webkit2gtk-driver w3m lynx valgrind strace hyperfine time imagemagick)
case "${1:-}" in
  --build) ;;
  --checks) packages+=("${checks[@]}") ;;
  --package) packages+=("${release[@]}") ;;
  *) packages+=("${checks[@]}" "${release[@]}" "${browsers[@]}") ;;
esac

have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'ok installed'; }
need=()
for p in "${packages[@]}"; do have "$p" || need+=("$p"); done
# The browser test and the check of the release's bill of materials run on
# Node.js; any Node.js 18 or later will do, so one that came from elsewhere
# is kept rather than replaced.
[[ "${1:-}" == --build || "${1:-}" == --checks ]] || command -v npm >/dev/null || need+=(nodejs npm)

((${#need[@]})) || exit 0
# Wine's 32-bit half and the ARM C libraries come from other architectures'
# packages.
for arch in i386 arm64 armhf; do
  if [[ " ${need[*]} " == *":$arch "* ]] && ! dpkg --print-foreign-architectures | grep -qx $arch; then
    dpkg --add-architecture $arch
  fi
done
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${need[@]}"
