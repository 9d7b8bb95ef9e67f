#!/usr/bin/env bash
# Builds the source release, charset-VERSION.tar.gz: the files git takes for
# this tree's, with the modes git gives them, under charset-VERSION/. What
# .gitignore leaves out (build folders, dist/, node_modules, what
# dpkg-buildpackage leaves) stays out, in a checkout and in an unpacked
# source release alike. git reads the tree into an index of this run's own,
# so the checkout's index and objects are left alone. Prints the tree's id.
#   bash scripts/release/source.sh WORK DIST
set -euo pipefail
work=$1 dist=$2
cd "$(dirname "$0")/../.."
source scripts/release/facts.bash
source scripts/release/pack.bash
name=$(dist_name source)
folder=${name%.tar.gz}
export GIT_DIR=$work/git GIT_WORK_TREE=$PWD
git -c init.defaultBranch=main init -q
git add -A
tree=$(git write-tree)
mkdir "$work/$folder"
git archive --format=tar "$tree" | tar -xf - -C "$work/$folder"
mapfile -t executables < <(find "$work/$folder" -type f -perm /111)
normalise "$work/$folder" "${executables[@]}"
targz "$work" "$folder" >"$dist/$name"
echo "$tree"
