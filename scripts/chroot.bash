# Sourced by the scripts that work in a throwaway Debian chroot:
#   fetch_chroot SUITE ROOT MMDEBSTRAP_OPTION...
# makes one with mmdebstrap from the archive this machine's apt uses (its own
# release's name replaced by SUITE), and copies in the name servers and the
# certificate authorities this machine adds to Debian's (a network that
# re-signs what it carries needs them); mount_chroot ROOT mounts /proc,
# /sys, /dev, /dev/pts (the terminals the tests open) and /dev/shm in it;
# make_chroot does both. remove_chroot ROOT ends whatever still runs in it,
# unmounts and removes it. chroot_env holds the environment a command there
# starts with; in_chroot ROOT COMMAND... runs one there with it. Needs root.
chroot_mounts=(proc sys dev dev/pts dev/shm)
# Node.js reads only its own authorities unless told of the system's.
chroot_env=(HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
            NODE_EXTRA_CA_CERTS=/etc/ssl/certs/ca-certificates.crt)

in_chroot() {
  local root=$1
  shift
  chroot "$root" /usr/bin/env -i "${chroot_env[@]}" LC_ALL=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"
}

fetch_chroot() {
  local suite=$1 root=$2 codename sources
  shift 2
  command -v mmdebstrap >/dev/null ||
    { source "$(dirname "${BASH_SOURCE[0]}")/apt.bash" && apt_update && apt_install mmdebstrap; }
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  sources=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null || true
    sed -n -E 's/^deb[ \t]+(\[[^]]*\][ \t]+)?(\S+)[ \t]+(\S+)[ \t]+(.*)$/Types: deb\nURIs: \2\nSuites: \3\nComponents: \4\n/p' \
      /etc/apt/sources.list 2>/dev/null || true)
  sed -E "s/\b$codename\b/$suite/g" <<<"$sources" | mmdebstrap --quiet "$@" "$suite" "$root" -
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  # (A buildd chroot has no certificates at all, and fetches nothing over TLS.)
  if [[ -d $root/usr/local/share/ca-certificates ]] && compgen -G '/usr/local/share/ca-certificates/*.crt' >/dev/null; then
    cp /usr/local/share/ca-certificates/*.crt "$root/usr/local/share/ca-certificates/"
    chroot "$root" update-ca-certificates >/dev/null 2>&1 || true
  fi
}

mount_chroot() {
  local root=$1
  mount -t proc proc "$root/proc"
  mount -t sysfs sys "$root/sys"
  mount --bind /dev "$root/dev"
  mount --bind /dev/pts "$root/dev/pts"
  mount -t tmpfs -o mode=1777 shm "$root/dev/shm"
}

make_chroot() {
  fetch_chroot "$@"
  mount_chroot "$2"
}

remove_chroot() {
  local root=$1 proc i
  [[ -d $root ]] || return 0
  for proc in /proc/[0-9]*; do
    if [[ $(readlink "$proc/root" 2>/dev/null) == "$root" ]]; then kill -9 "${proc#/proc/}" 2>/dev/null || true; fi
  done
  # Run from a trap under set -e: a mount that is not there stops nothing.
  for ((i = ${#chroot_mounts[@]} - 1; i >= 0; i--)); do umount -l "$root/${chroot_mounts[i]}" 2>/dev/null || true; done
  rm -rf --one-file-system "$root"
}
