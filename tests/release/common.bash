# Sourced by the release checks (tests/release/check_*.sh), from the
# project's top folder: the checks' helpers, what a release must be
# (truths.bash), the version as debian/changelog gives it, the golden page,
# and a folder of this run's own in $work, removed at the end whether or not
# Wine still runs. Each check ends with `finish`.
export LC_ALL=C.UTF-8 TZ=UTC PYTHONDONTWRITEBYTECODE=1
source tests/checks.bash
source tests/release/truths.bash
source scripts/release/facts.bash  # for wine_environment alone
version=$(dpkg-parsechangelog -S Version)
SOURCE_DATE_EPOCH=$(release_epoch)
export SOURCE_DATE_EPOCH
golden=$PWD/tests/golden/SET0400-04FF.htm
work=$(mktemp -d)
wine_environment
export WINEPREFIX=$work/wineprefix
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT

finish() {
  if ((failed)); then
    echo "FAILED: ${0##*/}: some checks failed"
    exit 1
  fi
  echo "${0##*/}: every check passed"
}
# Runs "COMMAND... 04" in a fresh folder, for two minutes at most: the page
# must be the golden one, nothing printed, status 0.
writes_the_page() {
  local what=$1 dir out status=0
  shift
  dir=$(mktemp -d "$work/run.XXXXXX")
  out=$(cd "$dir" && timeout 120 "$@" 04) || status=$?
  if [[ $status == 0 && -z $out ]] && cmp -s "$dir/SET0400-04FF.htm" "$golden"; then
    ok "$what writes the exact page"
  else
    fail "$what: status $status, printed '$out', page $(cmp "$dir/SET0400-04FF.htm" "$golden" 2>&1)"
  fi
}
# The class and machine of an ELF file, as readelf -h reads them.
elf_of() {
  readelf -h "$1" | sed -n 's/^ *Class: *//p; s/^ *Machine: *//p' | xargs
}
elf_header_of() {
  local machine
  for machine in "${!debian_arch[@]}"; do
    [[ ${debian_arch[$machine]} != "$1" ]] || echo "${elf_header[$machine]}"
  done
}
# The licence file $2 is LICENSE, whatever its line ends.
is_the_licence() {
  same "$1 is the MIT licence of charset" "$licence_sha256" "$(tr -d '\r' <"$2" | sha256sum | cut -d' ' -f1)"
}
# The man page $2 is charset's, of this release's date, and mandoc finds
# nothing in it (its notes on this machine's own manuals aside: an old
# index, or a page SEE ALSO names that this machine lacks).
man_page_is_the_man_page() {
  local text
  text=$(cat "$2")
  same "$1 is charset(1) of the release's date" \
    ".Dd $(date -u -d "@$(release_epoch)" '+%B %-d, %Y')
.Dt CHARSET 1
.Nm charset" "$(grep -E '^\.(Dd|Dt) ' <<<"$text"; grep -m1 -E '^\.Nm ' <<<"$text")"
  same "mandoc -T lint -W all finds nothing in $1" "" \
    "$(mandoc -T lint -W all <<<"$text" 2>&1 | grep -v -E 'outdated mandoc.db|referenced manual not found' || true)"
}
# Every relative link of the Markdown or text file $2 names a file in
# folder $3, where it ships.
links_are_shipped() {
  local target missing=""
  while read -r target; do
    [[ -e $3/$target ]] || missing+="$target "
  done < <(grep -o -E '\]\([^)#]+\)' "$2" | sed -E 's/^\]\(//; s/\)$//' | grep -v -E '^[a-z]+:' || true)
  same "$1 links to no file that does not ship with it" "" "$missing"
}
# The time of every member of an archive listing ("TIME NAME" a line) is
# the release's; a zip's ($3 = zip) rounded up to its two seconds.
at_release_time() {
  local expected epoch
  epoch=$(release_epoch)
  [[ ${3:-} != zip ]] || epoch=$((epoch + epoch % 2))
  expected=$(date -u -d "@$epoch" '+%Y-%m-%d %H:%M:%S')
  same "$1: every member has the release's time, $expected UTC" "" \
    "$(grep -v -F "$expected" <<<"$2" || true)"
}
