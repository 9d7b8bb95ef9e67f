# Helpers for the shell tests, sourced by them: each check prints "ok: ..." or
# "FAILED: ...", and `failed` tells at the end whether any check failed.
failed=0
ok() { echo "ok: $*"; }
fail() {
  echo "FAILED: $*"
  failed=1
}
# same WHAT EXPECTED ACTUAL: the check passes when the two texts are equal.
same() {
  if [[ "$3" == "$2" ]]; then
    ok "$1"
  else
    fail "$1"
    echo "  expected: $(printf %q "$2")"
    echo "  actual:   $(printf %q "$3")"
  fi
}
