# Sourced by the release checks: runs the commands README.md gives a user,
# as they stand. A block of them is the indented code block after the
# line "<!-- run by the release checks: NAME -->".
#   readme_commands NAME [FILE...]
# copies FILEs (the downloads) into a fresh folder, runs the block there
# with bash -e, as the README says it, with a home folder of its own
# there, so that what the README has a user put into ~ stays out of this
# machine's; each `xdg-open PAGE` (no desktop here) is a check that PAGE is
# there, where the README says, and is the exact page. With readme_root
# set, the folder and the commands are in that chroot, a user's system.
readme_commands() {
  local name=$1 dir block
  shift
  block=$(awk -v mark="<!-- run by the release checks: $name -->" '
    $0 == mark {found = 1; next}
    found && /^    / {print substr($0, 5); started = 1; next}
    found && started {exit}' README.md)
  if [[ -z $block ]]; then
    fail "README.md has no commands for $name"
    return
  fi
  local root=${readme_root:-} inside run
  if [[ -n $root ]]; then
    dir=$(mktemp -d "$root/tmp/readme.XXXXXX")
  else
    dir=$(mktemp -d "$work/readme.XXXXXX")
  fi
  inside=${dir#"$root"}
  mkdir "$dir/home"
  cp "$golden" "$dir/home/golden.htm"
  (($# == 0)) || cp -- "$@" "$dir/"
  # xdg-open PAGE: the page the README opens is the exact one.
  block=$(sed -E 's/^xdg-open (.*)$/cmp -- \1 "$golden"/' <<<"$block")
  run=(env HOME="$inside/home" golden="$inside/home/golden.htm" bash -e -c "cd \"\$1\" && $block" - "$inside")
  [[ -z $root ]] || run=(chroot "$root" /usr/bin/env -i "${chroot_env[@]}" DEBIAN_FRONTEND=noninteractive "${run[@]}")
  # Whatever asks is answered yes, as a user answers apt-get.
  if ("${run[@]}" < <(yes 2>/dev/null) >"$dir.log" 2>&1); then
    ok "the README's commands for $name run as written (each page it opens is the exact one, where it says):
$(sed 's/^/    /' <<<"$block")"
  else
    cat "$dir.log"
    fail "the README's commands for $name"
  fi
}
