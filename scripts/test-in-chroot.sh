#!/usr/bin/env bash
# Runs the test command as a new user would on a fresh Debian of another
# release (Debian 13, trixie, unless told): a throwaway chroot from the same
# archive this machine uses, a clone of the last commit in it, and
# `bash scripts/test.sh` run there as root. Whatever the test command leaves
# running is ended, and the chroot removed, however it ends. Run it before
# calling work on the build or the tests done. Needs root.
#   bash scripts/test-in-chroot.sh [SUITE]      (about 15 minutes)
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C.UTF-8
suite=${1:-trixie}
[[ $EUID == 0 ]] || { echo "test-in-chroot.sh makes a chroot: run it as root" >&2; exit 1; }
source scripts/chroot.bash
root=$(mktemp -d "/tmp/charset-$suite.XXXXXX")
trap 'remove_chroot "$root"' EXIT

echo "-- a fresh Debian $suite in $root"
# A machine as Debian's installer leaves it, with git to take the clone.
make_chroot "$suite" "$root" --include=git,ca-certificates
git clone -q --no-hardlinks . "$root/root/charset"
echo "-- bash scripts/test.sh, in a clone of $(git log -1 --format='%h %s')"
chroot "$root" /usr/bin/env -i "${chroot_env[@]}" bash -c 'cd /root/charset && bash scripts/test.sh'
