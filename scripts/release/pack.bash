# Sourced by the builders of scripts/release/: what they share to make the
# same bytes on every machine. SOURCE_DATE_EPOCH is the release's time.

# Sorting and times are the same whatever the caller's locale and zone.
export LC_ALL=C.UTF-8 TZ=UTC PYTHONDONTWRITEBYTECODE=1
umask 022

# Gives every file and folder below $1 the release's time and plain modes;
# the files named after it are made executable.
normalise() {
  find "$1" -type d -exec chmod 0755 {} +
  find "$1" -type f -exec chmod 0644 {} +
  if (($# > 1)); then chmod 0755 "${@:2}"; fi
  find "$1" -exec touch --no-dereference --date="@$SOURCE_DATE_EPOCH" {} +
}
# A tar.gz of folder $2 in $1 on standard output: members sorted, with
# fixed owners, no name or time in the gzip header.
targz() {
  tar --sort=name --format=gnu --owner=0 --group=0 --numeric-owner -C "$1" -cf - "$2" | gzip -9 --no-name
}
# Builds preset $2 in a fresh folder of its own, $1/build-PRESET, and
# installs it into $1/PRESET-root, with the install options that follow.
build_preset() {
  cmake --preset "$2" -B "$1/build-$2" >/dev/null
  cmake --build "$1/build-$2" -j2 >/dev/null
  cmake --install "$1/build-$2" --prefix "$1/$2-root" "${@:3}" >/dev/null
}
