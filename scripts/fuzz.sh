#!/usr/bin/env bash
# Fuzzes the word rule and TextToInteger for the given number of seconds each
# (default 600). New inputs go to a scratch folder; the committed seeds stay
# as they are. Needs the fuzz preset built: cmake --build --preset fuzz
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for target in word_rule text_to_integer; do
  mkdir -p "$scratch/$target"
  echo "fuzz_$target: ${seconds}s"
  if ! build/fuzz/fuzz_$target -max_total_time="$seconds" -artifact_prefix="$scratch/" \
      "$scratch/$target" "tests/fuzz/corpus/$target" >"$scratch/log" 2>&1; then
    tail -n 40 "$scratch/log"
    echo "fuzz_$target failed; the input that did it:"
    for crash in "$scratch"/crash-* "$scratch"/leak-* "$scratch"/timeout-*; do
      [ -e "$crash" ] && od -c "$crash" | head -n 20
    done
    exit 1
  fi
  grep -E '^Done' "$scratch/log"
done
