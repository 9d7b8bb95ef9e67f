#!/usr/bin/env bash
# Writes to $1 one tar of the Debian source package of glibc at version $2
# (its .dsc, .orig.tar.xz and .debian.tar.xz, as Debian serves them): the
# corresponding source of the C library the static programs link. apt-get
# fetches it through an apt setup of its own, whose deb-src entries are made
# from this machine's deb entries, so the machine's apt setup stays as it
# is; apt checks each file against the archive's signed index. The download
# is kept in ~/.cache/charset (or $CHARSET_CACHE), so packaging again
# fetches nothing. Exits 1, saying so, when Debian does not serve it.
#   bash scripts/glibc_source.sh OUTPUT.tar VERSION
set -euo pipefail
output=$1
version=$2
cache=${CHARSET_CACHE:-$HOME/.cache/charset}/glibc-$version
files=$cache/files
if [[ ! -f $cache/complete ]]; then
  apt=$cache/apt
  rm -rf "$apt"
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/parts" "$files"
  for sources in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [[ -f $sources ]] || continue
    case $sources in
      *.sources) sed -E 's/^Types:.*/Types: deb-src/' "$sources" >"$apt/parts/${sources##*/}" ;;
      *) sed -n -E 's/^deb([ \t])/deb-src\1/p' "$sources" >"$apt/parts/${sources##*/}" ;;
    esac
  done
  options=(-o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$apt/parts"
           -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o "APT::Sandbox::User=root")
  apt-get "${options[@]}" -q update >"$cache/apt.log" 2>&1 || { cat "$cache/apt.log" >&2; exit 1; }
  # Files fetched by an earlier attempt are kept, and not fetched again.
  if ! (cd "$files" && apt-get "${options[@]}" -q source --download-only "glibc=$version") \
    >>"$cache/apt.log" 2>&1; then
    grep -E '^(E|W):' "$cache/apt.log" | tail -n 4 >&2
    echo "glibc_source.sh: the source of glibc $version, which the static programs link, cannot" \
      "be fetched. If Debian has moved on, update the C library first (apt-get update &&" \
      "apt-get install libc6-dev libc6-dev:arm64 libc6-dev:armhf) and package again." >&2
    exit 1
  fi
  touch "$cache/complete"
fi
# Debian's names for them: glibc_VERSION.dsc and the two tarballs it names.
bare=${version#*:}
tar --sort=name --format=gnu --owner=0 --group=0 --numeric-owner --mode=0644 \
  --mtime="@$SOURCE_DATE_EPOCH" -C "$files" -cf "$output" \
  "glibc_$bare.dsc" "glibc_${bare%-*}.orig.tar.xz" "glibc_$bare.debian.tar.xz"
