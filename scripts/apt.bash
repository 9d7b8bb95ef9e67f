# Sourced by the scripts that install packages on this machine: apt as it
# runs beside other apt jobs (an unattended upgrade, a second packaging).
# apt-get waits for the dpkg lock when told (DPkg::Lock::Timeout), but not
# for the lock on the package lists: apt_update waits for that too, for ten
# minutes at most, and fails at once on any other failure. apt_install
# PACKAGE... installs without recommends, waiting for the dpkg lock.

apt_update() {
  local tries=0 log
  log=$(mktemp)
  until apt-get -o DPkg::Lock::Timeout=600 update -q >"$log" 2>&1; do
    if ! grep -q 'Could not get lock /var/lib/apt/lists/lock' "$log" || ((++tries >= 120)); then
      cat "$log"
      rm -f "$log"
      return 1
    fi
    sleep 5
  done
  cat "$log"
  rm -f "$log"
}

apt_install() {
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "$@"
}
