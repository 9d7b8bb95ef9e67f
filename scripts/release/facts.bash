# Sourced by the build, release and check scripts: the facts each of them
# needs, each held once.
#   version              the version, from CMakeLists.txt
#   targets              every target of cmake/targets.tsv, in its order;
#   linux_targets        the Linux ones (Debian architectures) and the
#   windows_targets      Windows ones; system, machine, preset and
#                        qemu_options hold each target's columns
#   triplet TARGET       a Linux target's GNU triplet, as dpkg-architecture
#                        gives it
#   starter TARGET       the command that runs the target's programs here,
#                        one word a line (nothing for this machine's own)
#   cross_essential TARGET   what a cross build for an ARM target has besides
#                        Build-Depends, as Debian's sbuild gives it
#   dist_name KIND [TARGET]  the file name of an artifact in dist/
#   release_time         the release's time, as Debian's tools take it
#   linked_glibc         the version of the glibc the static programs link
#   wine_environment     exports the environment every Wine run starts with
#   wine_forget PREFIX   ends its Wine server and removes what that leaves
#                        in /tmp
facts_top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

version=$(sed -n -E 's/^project\(charset VERSION ([0-9]+\.[0-9]+\.[0-9]+)[ )].*/\1/p' "$facts_top/CMakeLists.txt")
if [[ -z $version ]]; then
  echo "no version in CMakeLists.txt; project(charset VERSION X.Y.Z ...) expected" >&2
  return 1
fi

targets=() linux_targets=() windows_targets=()
declare -A system machine preset qemu_options
while IFS=$'\t' read -r name kind cpu release_preset options; do
  [[ -z $name || $name == '#'* ]] && continue
  targets+=("$name")
  case $kind in
    linux) linux_targets+=("$name") ;;
    windows) windows_targets+=("$name") ;;
    *) echo "cmake/targets.tsv: $name: unknown system $kind" >&2; return 1 ;;
  esac
  system[$name]=$kind
  machine[$name]=$cpu
  preset[$name]=$release_preset
  qemu_options[$name]=${options#-}
done <"$facts_top/cmake/targets.tsv"

triplet() {
  dpkg-architecture -a "$1" -q DEB_HOST_GNU_TYPE 2>/dev/null
}
starter() {
  local target=$1 cpu
  if [[ ${system[$target]} == windows ]]; then
    echo wine
  elif [[ $target != "$(dpkg --print-architecture)" ]]; then
    cpu=$(dpkg-architecture -a "$target" -q DEB_HOST_GNU_CPU 2>/dev/null)
    echo "qemu-$cpu-static"
    [[ -z ${qemu_options[$target]} ]] || tr ' ' '\n' <<<"${qemu_options[$target]}"
  fi
}

# build-essential for a cross build: the cross compilers, and the target's
# own C and C++ libraries (the cross compilers link with copies of their
# own), whose shared objects and symbols dpkg-shlibdeps reads.
cross_essential() {
  echo "crossbuild-essential-$1" "libc-dev:$1" "libstdc++6:$1"
}

# The one place an artifact's name is made.
dist_name() {
  case $1 in
    source) echo "charset-$version.tar.gz" ;;
    deb) echo "charset_${version}_$2.deb" ;;
    archive) echo "charset-$version-linux-${machine[$2]}.tar.gz" ;;
    zip) echo "charset-$version-$2.zip" ;;
    msi) echo "charset-$version-$2.msi" ;;
    glibc-source) echo "glibc-source_$(linked_glibc | sed 's/^[0-9]*://')_all.deb" ;;
    sbom) echo "charset-$version.cdx.json" ;;
    sums) echo SHA256SUMS ;;
    *) echo "dist_name: no artifact kind $1" >&2; return 1 ;;
  esac
}
# The Debian source package's description, which deb.sh builds from: not an
# artifact of the release, but what Debian's tools take.
dsc_name() {
  echo "charset_$version.dsc"
}
# Every artifact of a release, in the order they are made.
dist_names() {
  local target
  dist_name source
  for target in "${linux_targets[@]}"; do dist_name deb "$target"; done
  for target in "${linux_targets[@]}"; do dist_name archive "$target"; done
  dist_name glibc-source
  for target in "${windows_targets[@]}"; do dist_name zip "$target"; dist_name msi "$target"; done
  dist_name sbom
  dist_name sums
}

release_time() {
  if [[ -n ${SOURCE_DATE_EPOCH:-} ]]; then
    echo "$SOURCE_DATE_EPOCH"
  else
    (cd "$facts_top" && dpkg-parsechangelog -S Timestamp)
  fi
}

linked_glibc() {
  dpkg-query -W -f='${Version}' "libc6-dev:${linux_targets[0]}"
}

# Ends the Wine server of prefix $1 and removes the folder it kept its socket
# in, which Wine leaves behind in /tmp (wine-XXXXXX/server-DEV-INODE, named
# after the prefix's device and inode): a run leaves /tmp as it found it.
wine_forget() {
  local prefix=$1 server dir
  [[ -d $prefix ]] || return 0
  WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
  WINEPREFIX=$prefix wineserver -w 2>/dev/null || true
  server=$(printf 'server-%x-%x' "$(stat -c %d "$prefix")" "$(stat -c %i "$prefix")")
  for dir in /tmp/wine-*/"$server"; do
    [[ ! -d $dir ]] || rm -rf "${dir%/*}"
  done
}

wine_environment() {
  local line
  while IFS= read -r line; do
    [[ -z $line || $line == '#'* ]] || export "${line?}"
  done <"$facts_top/scripts/wine.env"
}
