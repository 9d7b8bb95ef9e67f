#!/usr/bin/env bash
# Measures `charset 04` from the x86-64 release build (the program of the
# Linux archive, before it is stripped) beside `cp` of a finished page of the
# same size, a program doing comparable output work, and prints a Markdown table: wall time (median,
# hyperfine), user-space instructions (callgrind), system calls (strace -c)
# and peak memory (GNU time). Then the size of each shipped program, when
# scripts/package.sh has filled dist/.
#   bash bench/run.sh            (builds build/release first)
set -euo pipefail
cd "$(dirname "$0")/.."
# What it runs, installed if missing (as root).
bash scripts/install-deps.sh --tools
top=$PWD
cmake --preset release >/dev/null
cmake --build --preset release -j2 >/dev/null
program=$PWD/build/release/charset

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$program" 04
cp SET0400-04FF.htm page.htm

declare -A command=(
  [charset]="$program 04"
  [cp]="cp page.htm copy.htm"
)

median_ms() {
  hyperfine -N --warmup 50 --runs 1000 --export-json "$work/h.json" "$1" >/dev/null 2>&1
  python3 -c 'import json,sys; print("%.3f" % (json.load(open(sys.argv[1]))["results"][0]["median"]*1000))' "$work/h.json"
}
instructions() {
  valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" $1 2>&1 |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
syscalls() {
  strace -f -c -o "$work/st.txt" $1 >/dev/null
  awk '$NF == "total" { print $4 }' "$work/st.txt"
}
peak_kib() {
  /usr/bin/time -v $1 2>&1 >/dev/null | sed -n 's/.*Maximum resident set size (kbytes): //p'
}

echo "| command | wall time, median (ms) | instructions | system calls | peak memory (KiB) |"
echo "|---|---:|---:|---:|---:|"
for name in charset cp; do
  c=${command[$name]}
  echo "| \`${name/charset/charset 04}\` | $(median_ms "$c") | $(instructions "$c") | $(syscalls "$c") | $(peak_kib "$c") |"
done

[ -d "$top/dist" ] || exit 0
mkdir "$work/unpacked"
for artifact in "$top"/dist/charset_*.deb; do dpkg-deb -x "$artifact" "$work/unpacked/$(basename "$artifact" .deb)"; done
for artifact in "$top"/dist/charset-*-linux-*.tar.gz; do tar -xzf "$artifact" -C "$work/unpacked"; done
for artifact in "$top"/dist/*.zip; do unzip -q "$artifact" -d "$work/unpacked"; done
echo
echo "| shipped program | bytes |"
echo "|---|---:|"
(cd "$work/unpacked" && find . -type f \( -name charset -o -name '*.exe' \) -printf '| `%P` | %s |\n' | sort)
