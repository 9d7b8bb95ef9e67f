# Sourced by the scripts: the Linux targets of cmake/targets.tsv, in its
# order in `targets` (Debian architectures), and each one's other names in
# arrays keyed by its Debian architecture. A starter is the command that
# runs the target's programs here (empty for this machine's own), to be
# split into words where used.
targets=()
declare -A uname_m triplet elf_machine release_preset starter
while IFS=$'\t' read -r arch machine gnu elf preset start; do
  [[ -z $arch || $arch == '#'* ]] && continue
  targets+=("$arch")
  uname_m[$arch]=$machine
  triplet[$arch]=$gnu
  elf_machine[$arch]=$elf
  release_preset[$arch]=$preset
  starter[$arch]=$start
done <"$(dirname "${BASH_SOURCE[0]}")/../cmake/targets.tsv"
