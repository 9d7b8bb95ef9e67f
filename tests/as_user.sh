#!/usr/bin/env bash
# Runs the end-to-end suite as an ordinary user (nobody), who cannot pass
# over a file's permissions the way root does. The suite, the programs it
# tests and the golden pages are copied where that user may read them, as a
# checkout may lie where only root can (in /root, say). Run as anyone but
# root, the suite runs as it is.
#   as_user.sh GOLDEN_DIR E2E_TESTS [EMULATOR...]
# with CHARSET_PROGRAM and the suite's other variables set as for the suite.
set -euo pipefail
golden=$1 suite=$2
shift 2
if ((EUID != 0)); then
  CHARSET_GOLDEN_DIR=$golden exec "$@" "$suite"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
cp -r "$golden" "$work/golden"
cp "$suite" "$work/"
settings=("CHARSET_GOLDEN_DIR=$work/golden")
for name in CHARSET_PROGRAM CHARSET_FAULT_PROGRAM CHARSET_SHIM; do
  [[ -n ${!name:-} ]] || continue
  mkdir "$work/$name"
  cp "${!name}" "$work/$name/"
  settings+=("$name=$work/$name/$(basename "${!name}")")
done
chmod -R a+rX "$work"
env "${settings[@]}" setpriv --reuid=nobody --regid=nogroup --clear-groups \
  "$@" "$work/$(basename "$suite")"
