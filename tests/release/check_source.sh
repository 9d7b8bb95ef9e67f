#!/usr/bin/env bash
# Checks the source release in dist/: under one folder, exactly the files of
# the commit's own tree (git ls-tree), with their modes; with no git (in an
# unpacked source release) those of the tree itself. Its scripts run as
# they are, and a plain CMake configuration of it, with no git, dates the
# man page by the time it is told. (package.sh builds the Debian packages
# from it, whose builds run the tests.)
#   bash tests/release/check_source.sh      (after scripts/package.sh)
set -euo pipefail
cd "$(dirname "$0")/../.."
source tests/release/common.bash
tarball=dist/$(artifact source)
echo "-- $tarball"
if [[ -e .git ]] && [[ -z $(git status --porcelain) ]]; then
  what="the commit's files"
  expected=$(git ls-tree -r HEAD | awk -F'\t' '{split($1, f, " "); print (f[1] == "100755" ? "-rwxr-xr-x" : "-rw-r--r--"), $2}')
elif [[ -e .git ]]; then
  # A trial of a tree with changes: the files git tracks or would track.
  what="the files of the tree that git tracks or would"
  expected=$(git ls-files --cached --others --exclude-standard | sort -u | while read -r f; do
    [[ ! -e $f ]] || { [[ -x $f ]] && echo "-rwxr-xr-x $f" || echo "-rw-r--r-- $f"; }; done)
else
  # An unpacked source release: the tree itself, less what builds and
  # packagings put into it.
  what="the files of this unpacked tree"
  expected=$(find . -path ./build -prune -o -path ./dist -prune -o -name node_modules -prune -o -type f -print |
    sed 's|^\./||' | while read -r f; do [[ -x $f ]] && echo "-rwxr-xr-x $f" || echo "-rw-r--r-- $f"; done)
fi
same "it holds $what, with their modes, under one folder" "" \
  "$(diff <(sort -k2 <<<"$expected") <(tar -tvzf "$tarball" |
     awk -v top="charset-$version/" '$1 ~ /^-/ {print $1, substr($6, length(top) + 1)}' | sort -k2))"
at_release_time "its members" "$(tar -tvzf "$tarball" --full-time | awk '{print $4, $5, $6}')"
gzip_header_is_plain "it" "$tarball"
tar -xzf "$tarball" -C "$work"
src=$work/charset-$version
same "its scripts can be run as they are" "" \
  "$(cd "$src" && for f in .ci/run debian/rules debian/tests/smoke debian/tests/e2e scripts/build.sh scripts/package.sh \
       scripts/test.sh; do [[ -x $f ]] || echo "$f is not executable"; done)"
nogit=$work/no-git
mkdir "$nogit"
for tool in /usr/bin/*; do [[ ${tool##*/} == git* ]] || ln -s "$tool" "$nogit/"; done
# A plain CMake configuration of it, with no git: the man page's date is the
# time the build is given, as every time stamp is; with none, the date of
# debian/changelog's top entry. (The Debian packages are built from it with
# no git and no preset, their tests run on the program, and the relinking
# check_archive.sh tries builds it with a preset.)
dated() {
  rm -rf "$src/dated"
  (cd "$src" && "$@" PATH="$nogit" cmake -S . -B dated -DCHARSET_TESTS=OFF >/dev/null &&
    sed -n 's/^\.Dd //p' dated/charset.1)
}
same "told SOURCE_DATE_EPOCH, the man page carries that date" "March 1, 2000
February 29, 2000" "$(dated env SOURCE_DATE_EPOCH=951868800; dated env SOURCE_DATE_EPOCH=951868799)"
same "told none, that of the changelog" "$(date -u -d "@$(release_epoch)" '+%B %-d, %Y')" \
  "$(dated env -u SOURCE_DATE_EPOCH)"
finish
