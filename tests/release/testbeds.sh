#!/usr/bin/env bash
# Makes the fresh Debian systems the installed package is tested on: one of
# each release a user may have (Debian 12 and 13), each a chroot as a new
# installation leaves it (with man-db, which a user's system has), from the
# archive this machine's apt uses, its package lists kept as an installed
# system keeps them. It is mostly download, so the packaging
# starts it beside its builds. Nothing is mounted in them; whoever uses one
# mounts it (mount_chroot) and removes it (remove_chroot).
#   bash tests/release/testbeds.sh DIR
# makes DIR/SUITE for each, and DIR/SUITE.status (0 when it was made) once
# done, with what mmdebstrap said in DIR/SUITE.log. Needs root.
set -uo pipefail
cd "$(dirname "$0")/../.."
source scripts/chroot.bash
source tests/release/truths.bash
dir=$1
mkdir -p "$dir"
for suite in "${testbed_suites[@]}"; do
  (fetch_chroot "$suite" "$dir/$suite" --variant=apt --include=man-db --skip=cleanup/apt/lists >"$dir/$suite.log" 2>&1
   echo $? >"$dir/$suite.status.new" && mv "$dir/$suite.status.new" "$dir/$suite.status") &
done
wait
