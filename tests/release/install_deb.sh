#!/usr/bin/env bash
# The amd64 Debian package as a user and Debian's CI meet it, on fresh
# Debian systems of each release a user may have (testbeds.sh), never on
# this machine: nothing is installed or removed here. On each, first the
# README's own commands as they stand: the download checked with SHA256SUMS,
# the package installed, charset 04, the page where the README says it is,
# man charset; then its removal, which must leave no file. Then autopkgtest
# runs debian/tests of the source release against the package installed
# there (the chroot testbed). The systems are made beside the packaging when
# scripts/package.sh runs this (CHARSET_TESTBEDS names their folder), or
# here. Needs root (chroot).
#   bash tests/release/install_deb.sh     (after scripts/package.sh)
set -euo pipefail
cd "$(dirname "$0")/../.."
[[ $EUID == 0 ]] || { echo "install_deb.sh works in chroots: run it as root"; exit 1; }
source tests/release/common.bash
source tests/release/readme_commands.bash
source scripts/chroot.bash
deb=dist/$(artifact deb "$(dpkg --print-architecture)")
beds=${CHARSET_TESTBEDS:-$work/testbeds}
# The systems are unmounted and removed before anything else is, however
# this ends: a removal that reached into their /dev would reach this
# machine's.
trap 'for suite in "${testbed_suites[@]}"; do remove_chroot "$beds/$suite"; done
      rm -rf "$work"' EXIT
[[ -n ${CHARSET_TESTBEDS:-} ]] || bash tests/release/testbeds.sh "$beds"
tar -xzf "dist/$(artifact source)" -C "$work"

# on SUITE: every check on a fresh system of that release.
on() {
  local suite=$1 root=$beds/$1 files
  until [[ -e $beds/$suite.status ]]; do sleep 1; done
  if [[ $(cat "$beds/$suite.status") != 0 ]]; then
    tail -n 20 "$beds/$suite.log"
    fail "a fresh Debian $suite could not be made"
    return
  fi
  mount_chroot "$root"
  in_testbed() { chroot "$root" /usr/bin/env -i "${chroot_env[@]}" LC_ALL=C.UTF-8 MANWIDTH=80 "$@"; }

  echo "-- the README's commands for the Debian package, on a fresh Debian $suite"
  readme_root=$root readme_commands deb "$deb" dist/SHA256SUMS
  files=$(in_testbed dpkg -L charset)
  same "charset is on the PATH at /usr/bin/charset" /usr/bin/charset "$(in_testbed sh -c 'command -v charset')"
  same "man charset finds the page" /usr/share/man/man1/charset.1.gz "$(in_testbed man -w charset)"
  same "man charset shows it" 1 "$(in_testbed man charset 2>/dev/null | grep -c 'charting a block of 256 Unicode')"
  readme_root=$root readme_commands deb-remove
  same "the package is gone" "" "$(in_testbed dpkg-query -W -f='${Status}' charset 2>/dev/null | grep ' installed' || true)"
  same "and leaves no file behind" "" \
    "$(while read -r path; do if [[ -f $root$path || -L $root$path ]]; then echo "$path"; fi; done <<<"$files")"

  echo "-- autopkgtest, on a fresh Debian $suite"
  # (The testbed takes TMPDIR from here, and has no folder of that name.)
  if TMPDIR=/tmp timeout 900 autopkgtest -q -U -o "$work/autopkgtest-$suite" "$deb" "$work/charset-$version/" -- chroot "$root" \
      >"$work/autopkgtest-$suite.log" 2>&1; then
    ok "autopkgtest passes: $(grep -E '^(smoke|e2e) +PASS' "$work/autopkgtest-$suite/summary" | xargs)"
  else
    tail -n 30 "$work/autopkgtest-$suite.log"
    # What the failing tests said, from the testbed's whole log.
    grep -E -A 12 '(Failure|FAILED)$' "$work/autopkgtest-$suite/log" 2>/dev/null | head -n 80 || true
    fail "autopkgtest"
  fi
  same "it ran both tests" "e2e PASS
smoke PASS" "$(sort "$work/autopkgtest-$suite/summary" 2>/dev/null | awk '{print $1, $2}')"
  remove_chroot "$root"
}

# The releases side by side, each telling its own story when done.
pids=()
for suite in "${testbed_suites[@]}"; do
  (on "$suite"; ((failed == 0))) >"$work/$suite.out" 2>&1 &
  pids+=($!)
done
for i in "${!testbed_suites[@]}"; do
  wait "${pids[i]}" || failed=1
  cat "$work/${testbed_suites[i]}.out"
done
finish
