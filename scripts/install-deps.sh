#!/usr/bin/env bash
# Installs, on Debian 12, whatever the build and the tests need that this
# machine lacks. Safe to run again: it installs nothing already present.
set -euo pipefail

need=()
have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'ok installed'; }

# Native build and unit tests.
for p in g++ cmake ninja-build libgtest-dev libgmock-dev clang libclang-rt-14-dev \
         valgrind strace hyperfine time \
         g++-mingw-w64-i686-posix wine wine32:i386 \
         chromium; do
  have "$p" || need+=("$p")
done
# The browser test drives Chromium from Node.js; any Node.js 18 or later will
# do, so one that came from elsewhere is kept rather than replaced.
command -v npm >/dev/null || need+=(nodejs npm)

if ((${#need[@]})); then
  if [[ " ${need[*]} " == *":i386 "* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${need[@]}"
fi
