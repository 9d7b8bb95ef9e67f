#!/usr/bin/env bash
# Fuzzes the word rule and TextToInteger for the given number of seconds
# (default 600), both at once, one on each core. New inputs go to a scratch
# folder; the committed seeds stay as they are. Needs the fuzz preset built:
# cmake --build --preset fuzz
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Runs one target; on a failure shows its log and the input that did it.
fuzz() {
  local target=$1 out=$scratch/$1
  mkdir -p "$out/corpus"
  if ! build/fuzz/fuzz_$target -max_total_time="$seconds" -artifact_prefix="$out/" \
      "$out/corpus" "tests/fuzz/corpus/$target" >"$out/log" 2>&1; then
    tail -n 40 "$out/log"
    echo "fuzz_$target failed; the input that did it:"
    for crash in "$out"/crash-* "$out"/leak-* "$out"/timeout-*; do
      [ -e "$crash" ] && od -c "$crash" | head -n 20
    done
    return 1
  fi
  echo "fuzz_$target: $(grep -E '^Done' "$out/log")"
}

echo "fuzzing for ${seconds}s"
fuzz word_rule &
words=$!
fuzz text_to_integer &
numbers=$!
status=0
wait $words || status=1
wait $numbers || status=1
exit $status
