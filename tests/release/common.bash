# Sourced by the release checks (tests/release/check_*.sh), from the
# project's top folder: the checks' helpers, what a release must be
# (truths.bash), the version as debian/changelog gives it, the golden page,
# and a folder of this run's own in $work, removed at the end whether or not
# Wine still runs. Each check ends with `finish`.
export LC_ALL=C.UTF-8 TZ=UTC PYTHONDONTWRITEBYTECODE=1
source tests/checks.bash
source tests/release/truths.bash
source scripts/release/facts.bash  # for wine_environment alone
version=$(release_version)
SOURCE_DATE_EPOCH=$(release_epoch)
export SOURCE_DATE_EPOCH
golden=$PWD/tests/golden/SET0400-04FF.htm
work=$(mktemp -d)
wine_environment
export WINEPREFIX=$work/wineprefix
trap 'wine_forget "$WINEPREFIX"; rm -rf "$work"' EXIT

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
# The licence file $2 is LICENSE, whatever its line ends.
is_the_licence() {
  same "$1 is the MIT licence of charset" "$licence_sha256" "$(tr -d '\r' <"$2" | sha256sum | cut -d' ' -f1)"
}
# The source release, unpacked once into $work/source: the texts the other
# artifacts ship are held to their sources there.
shipped_source() {
  [[ -d $work/source ]] ||
    { mkdir "$work/source" && tar -xzf "dist/$(artifact source)" -C "$work/source" --strip-components=1; }
  echo "$work/source"
}
# The README users get: README.md up to the line that ends the users' part,
# without its pictures, which do not ship.
users_readme() {
  sed '/^<!-- What follows is for the repository only\. -->$/,$d' "$(shipped_source)/README.md" |
    grep -v -E '^!\[[^]]*\]\([^)]*\)$'
}
# is_its_source WHAT SHIPPED SOURCE: the shipped text is its source's,
# byte for byte; diff says where not.
is_its_source() {
  same "$1 is its source's text, byte for byte" "" "$(diff "$3" "$2" 2>&1 | head -n 20)"
}
# The man page $2 is charset's: docs/charset.1.in dated the release's day,
# every line of it; and mandoc finds nothing in it (its notes on this
# machine's own manuals aside: an old index, or a page SEE ALSO names that
# this machine lacks).
man_page_is_the_man_page() {
  local text
  text=$(cat "$2")
  is_its_source "$1, charset(1) of the release's date," <(printf '%s\n' "$text") \
    <(sed "s/@CHARSET_DATE@/$(date -u -d "@$(release_epoch)" '+%B %-d, %Y')/" "$(shipped_source)/docs/charset.1.in")
  same "mandoc -T lint -W all finds nothing in $1" "" \
    "$(mandoc -T lint -W all <<<"$text" 2>&1 | grep -v -E 'outdated mandoc.db|referenced manual not found' || true)"
}
# A gzip stream's header, as gzip -9 -n writes it on Unix: no name, no time,
# the best compression's flag.
gzip_header_is_plain() {
  same "$1's gzip header names no file and no time" "1f8b0800000000000203" \
    "$(head -c 10 "$2" | od -A n -t x1 | tr -d ' \n')"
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
