#!/usr/bin/env bash
# Checks the three portable Linux archives in dist/: each holds, under one
# folder, the static and stripped program for the processor its name gives,
# the man page, the README (whose links all ship), the licence and the
# notices, every member at the release's time; the notices name the
# packages linked in, the target's own, with the licences their code is
# under, and say where glibc's source is and how to relink; the program
# writes the exact page; the relinking the x86-64 notices give works as
# written against a copy of glibc.
#   bash tests/release/check_archive.sh      (after scripts/package.sh)
set -euo pipefail
cd "$(dirname "$0")/../.."
source tests/release/common.bash
glibc=$(linked_glibc_version)
glibc_deb=$(artifact glibc-source)
native=$(dpkg --print-architecture)
# The preset that builds each target's static program, as the notices'
# relinking names it.
declare -A preset_of=([amd64]=release [arm64]=release-arm64 [armhf]=release-armhf)

for arch in "${linux_arches[@]}"; do
  machine=${target_machine[$arch]}
  linux=$(artifact archive "$arch")
  linux=${linux%.tar.gz}
  echo "-- dist/$linux.tar.gz"
  [[ -f dist/$linux.tar.gz ]] || { fail "there is no dist/$linux.tar.gz"; continue; }
  same "the archive holds the program, man page, README, licence and notices under one folder" \
    "drwxr-xr-x 0/0 $linux/
-rw-r--r-- 0/0 $linux/LICENSE
-rw-r--r-- 0/0 $linux/README.md
-rw-r--r-- 0/0 $linux/THIRD-PARTY-NOTICES
-rwxr-xr-x 0/0 $linux/charset
-rw-r--r-- 0/0 $linux/charset.1" \
    "$(tar -tvzf "dist/$linux.tar.gz" | awk '{print $1, $2, $6}')"
  at_release_time "its members" "$(tar -tvzf "dist/$linux.tar.gz" --full-time | awk '{print $4, $5, $6}')"
  tar -xzf "dist/$linux.tar.gz" -C "$work"
  is_the_licence "its LICENSE" "$work/$linux/LICENSE"
  man_page_is_the_man_page "its charset.1" "$work/$linux/charset.1"
  gzip_header_is_plain "the archive" "dist/$linux.tar.gz"
  is_its_source "its README.md, the users' README," "$work/$linux/README.md" <(users_readme)
  links_are_shipped "its README" "$work/$linux/README.md" "$work/$linux"
  same "its program is for $machine" "${elf_header[$machine]}" "$(elf_of "$work/$linux/charset")"
  same "static" "" "$(readelf -d "$work/$linux/charset" | grep NEEDED || true)"
  same "and stripped" "" "$(readelf -S "$work/$linux/charset" | grep symtab || true)"
  notices=$work/$linux/THIRD-PARTY-NOTICES
  mapfile -t packages < <(linked_packages "$arch")
  /usr/bin/python3 tests/release/notices_check.py "$notices" "${packages[@]}" || failed=1
  same "they are the notices of this release's program for $machine" \
    "charset $version for Linux on $machine: third-party notices" "$(sed -n 1p "$notices")"
  same "they name the glibc linked in, the target's own" 1 \
    "$(grep -c -E -- "^- the GNU C Library \(glibc\): libc6-dev:$arch $(sed 's/[.+]/\\&/g' <<<"$glibc") " "$notices")"
  # Every sentence of what they say of glibc, with every name and version
  # in it: the linked glibc's own, this release's files, this target's preset.
  same "they say where glibc's corresponding source is, as its licence asks, and how to relink it" \
    "The GNU C Library is linked into this program statically. As its licence,
the GNU Lesser General Public License 2.1, asks (section 6):

- Its complete corresponding source is published beside this archive, in
  the same release: $glibc_deb, Debian's
  glibc at exactly the version linked ($glibc: the library's
  source with Debian's patches applied, /usr/src/glibc/glibc-*.tar.xz,
  and Debian's packaging, /usr/src/glibc/debian/), and
  charset-$version.tar.gz, the source of charset itself.
- Whoever passes this program on passes these two files on with it.
- To relink the program with a changed glibc, build the source release
  against that glibc's libc.a and start files (crt1.o, crti.o, crtn.o),
  here in /path/to/glibc/lib:

      tar -xzf charset-$version.tar.gz && cd charset-$version
      cmake --preset ${preset_of[$arch]} -B relinked \\
        -DCMAKE_EXE_LINKER_FLAGS=\"-B/path/to/glibc/lib -L/path/to/glibc/lib\"
      cmake --build relinked

  relinked/charset is the program, and relinked/charset.map names each
  file it was linked from." \
    "$(sed -n '/^The GNU C Library is linked into this program statically/,/^  file it was linked from\.$/p' "$notices")"
  read -r -a start <<<"${runner[$arch]}"
  writes_the_page "the $machine archive's charset" "${start[@]}" "$work/$linux/charset"
  if [[ $machine == armv7l ]]; then
    # The page is opened for files past 2 GiB. Under qemu-user on a 64-bit
    # machine the kernel gives qemu's own open large files whatever the
    # program asks, so only the flag the program passes shows the fault,
    # not a run: O_LARGEFILE, which qemu -strace names.
    dir=$(mktemp -d "$work/strace.XXXXXX")
    (cd "$dir" && timeout 120 "${start[@]}" -strace "$work/$linux/charset" 04 2>"$dir/strace.txt" >/dev/null) || true
    same "the 32-bit program opens the page for large files" 1 \
      "$(grep -E 'open(at)?\(.*SET0400-04FF\.htm.*O_LARGEFILE' "$dir/strace.txt" | grep -c . || true)"
    # And looks at it with 64-bit times (statx), never with a call of 32-bit
    # times or offsets, which a date past 2038 or a file past 2 GiB defeats.
    # The page's descriptor is the one its open returned: whoever started the
    # check may have handed down descriptors of its own (a lock, a make job
    # server), so it need not be 3.
    page_fd=$(sed -n -E 's/.*open(at)?\(.*SET0400-04FF\.htm.* = ([0-9]+)$/\2/p' "$dir/strace.txt" | sed -n 1p)
    same "the 32-bit program examines the page with 64-bit times, and calls nothing of 32-bit times or offsets" \
      "statx($page_fd" \
      "$(grep -o -E '^[0-9]+ (statx\([0-9]+|(fstat|stat|lstat|fstatat|fstatfs|statfs)(64)?\(|(_?llseek|lseek|ftruncate|truncate|time|gettimeofday|clock_gettime|utimensat|utime|utimes)\()' \
         "$dir/strace.txt" | cut -d' ' -f2- | sort -u | xargs)"
  fi
done

echo "-- the README's report and the release toolchain"
# The README quotes the report of the x86-64 archive's program as the
# toolchain it names builds it; another toolchain gives another offset.
quoted=$(sed -n -E 's/.*`(Exception EConvertError in module charset at [0-9A-F]{8}\.)`.*/\1/p' README.md | sed -n 1p)
toolchain=$(sed -n -E 's/.*as Debian ([0-9]+) builds it \(g\+\+ ([^,]+), glibc ([^)]+)\).*/\1 \2 \3/p' README.md | sed -n 1p)
here="$(. /etc/os-release && echo "$VERSION_ID") $(dpkg-query -W -f='${Version}' "g++-$(gcc -dumpversion)" \
  2>/dev/null) $glibc"
native_archive=$(artifact archive "$native")
report=$(cd "$work" && timeout 60 "$work/${native_archive%.tar.gz}/charset" zz | sed -n 1p | tr -d '\r' || true)
if [[ -z $quoted || -z $toolchain ]]; then
  fail "README.md quotes no report with the toolchain that builds it, on one line: '$quoted', '$toolchain'"
elif [[ $here == "$toolchain" ]]; then
  same "this is the toolchain the README names ($toolchain): the README quotes its report" "$quoted" "$report"
else
  echo "note: the README quotes the report as '$toolchain' builds it, this machine is '$here':" \
    "its report, '$report', is not held to the README"
fi

echo "-- the README's commands for the x86-64 archive"
source tests/release/readme_commands.bash
readme_commands archive "dist/$native_archive" dist/SHA256SUMS

echo "-- the relinking the x86-64 notices give"
# Run as they stand against a copy of this machine's glibc in a folder of
# its own, from the source release, with no git on the PATH.
nogit=$work/no-git
mkdir "$nogit"
for tool in /usr/bin/*; do [[ ${tool##*/} == git* ]] || ln -s "$tool" "$nogit/"; done
mkdir "$work/glibc" "$work/relink"
cp /usr/lib/x86_64-linux-gnu/{libc.a,crt1.o,crti.o,crtn.o} "$work/glibc/"
relink=$(sed -n '/^      tar -xzf/,/^      cmake --build/p' "$work/${native_archive%.tar.gz}/THIRD-PARTY-NOTICES" |
  sed "s|/path/to/glibc/lib|$work/glibc|g; s|^      ||")
cp "dist/$(artifact source)" "$work/relink/"
src=$work/relink/charset-$version
if (cd "$work/relink" && PATH=$nogit bash -e -c "$relink" >"$work/relink.log" 2>&1); then
  same "the notices' relinking links the program with the glibc in the folder named" \
    "LOAD $work/glibc/crt1.o
LOAD $work/glibc/crti.o
LOAD $work/glibc/libc.a
LOAD $work/glibc/crtn.o" "$(grep -E "^LOAD $work/glibc/" "$src/relinked/charset.map")"
  writes_the_page "the relinked charset" "$src/relinked/charset"
else
  tail -n 20 "$work/relink.log"
  fail "the notices' relinking commands"
fi
finish
