#!/usr/bin/python3
"""Fills a folder with links to the programs a Debian build may use: those
of the packages debian/control's Build-Depends names (with the build
profiles given), of build-essential, of the packages every Debian system
has (Essential: yes), and of everything these depend on, as installed here;
for a cross build, also those of the target's cross compiler. A build with
only that folder on its PATH fails as a clean build machine's would when
Build-Depends lacks a tool (cmake, say); git, which no Build-Depends names,
is not there either.

With --read, the build is over, and FOLDER's links are not made: instead
every file the build opened or ran (READ, the build's strace log) must be
of those packages. This finds what the PATH cannot: a library or header
whose package Build-Depends lacks (libgtest-dev, say), or a program run by
its full path.

    /usr/bin/python3 scripts/release/build_path.py FOLDER [--host-arch ARCH] [--profile NAME]...
        [--read READ]
"""
import argparse
import os
import re
import subprocess
import sys

sys.dont_write_bytecode = True
from debian import deb822  # noqa: E402

from linked import known_owners  # noqa: E402


def installed():
    """Every installed package: name -> (essential, relations), and what
    each virtual name is provided by."""
    fields = ("${db:Status-Abbrev}\t${Architecture}\t${Package}\t${Essential}\t${Pre-Depends}\t"
              "${Depends}\t${Provides}\n")
    out = subprocess.run(["dpkg-query", "-W", "-f", fields], check=True, capture_output=True,
                         text=True).stdout
    native = subprocess.run(["dpkg", "--print-architecture"], check=True, capture_output=True,
                            text=True).stdout.strip()
    packages, provides = {}, {}
    for line in out.splitlines():
        status, arch, name, essential, pre, depends, provided = line.split("\t")
        # The build machine's own programs: its architecture's and all.
        if not status.startswith("ii") or arch not in (native, "all"):
            continue
        relations = deb822.PkgRelation.parse_relations(", ".join(r for r in (pre, depends) if r)) \
            if pre or depends else []
        packages[name] = (essential == "yes", relations, arch)
        for alternatives in deb822.PkgRelation.parse_relations(provided) if provided else []:
            for relation in alternatives:
                provides.setdefault(relation["name"], []).append(name)
    return packages, provides


def closure(roots, packages, provides):
    """The packages the roots need, as apt would meet the need here: the
    first alternative installed, the first package providing a virtual one."""
    def meet(name):
        return name if name in packages else next(iter(provides.get(name, [])), None)
    seen, todo = set(), [meet(name) for name in roots]
    while todo:
        name = todo.pop()
        if name is None or name in seen:
            continue
        seen.add(name)
        for alternatives in packages[name][1]:
            todo.append(next((meet(r["name"]) for r in alternatives if meet(r["name"])), None))
    return seen


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("folder")
    parser.add_argument("--host-arch")
    parser.add_argument("--profile", action="append", default=[])
    parser.add_argument("--read")
    args = parser.parse_args()
    with open("debian/control", encoding="utf-8") as f:
        source = next(deb822.Sources.iter_paragraphs(f))
    roots = ["build-essential"]
    for field in ("Build-Depends", "Build-Depends-Arch", "Build-Depends-Indep"):
        for alternatives in deb822.PkgRelation.parse_relations(source[field]) if field in source else []:
            for relation in alternatives:
                # <!nocheck> keeps a package out of a nocheck build: it is
                # needed when any one of its groups of terms holds whole.
                groups = relation.get("restrictions")
                if not groups or any(all(term.enabled == (term.profile in args.profile) for term in group)
                                     for group in groups):
                    roots.append(relation["name"])
    packages, provides = installed()
    missing = [name for name in roots if name not in packages and name not in provides]
    if missing:
        sys.exit(f"build_path.py: the build needs {', '.join(missing)}, which this machine lacks")
    if args.host_arch:
        triplet = subprocess.run(["dpkg-architecture", "-a", args.host_arch, "-q", "DEB_HOST_GNU_TYPE"],
                                 check=True, capture_output=True, text=True).stdout.strip()
        roots.append(f"g++-{triplet}")
    roots += [name for name, (essential, _, _) in packages.items() if essential]
    names = sorted(closure(roots, packages, provides))
    if args.read:
        check_read(args.read, set(names))
        return
    listed = subprocess.run(["dpkg", "-L", *(f"{n}:{packages[n][2]}" for n in names)], check=True, capture_output=True, text=True).stdout
    os.makedirs(args.folder)
    for path in sorted(set(listed.splitlines())):
        folder, program = os.path.split(path)
        if folder in ("/bin", "/sbin", "/usr/bin", "/usr/sbin") and os.access(path, os.X_OK) \
                and not os.path.isdir(path) and not os.path.lexists(os.path.join(args.folder, program)):
            os.symlink(path, os.path.join(args.folder, program))


def check_read(trace, allowed):
    """Fails, naming them, if the build read files of other packages than
    the allowed ones."""
    paths = set()
    with open(trace, encoding="utf-8", errors="replace") as f:
        for line in f:
            # "PID openat(AT_FDCWD, "/usr/include/stdio.h", O_RDONLY) = 3",
            # "PID execve("/usr/bin/cmake", [...]) = 0": the successful ones.
            # Of what was opened, what a build takes in: headers, and the
            # static and development libraries (libNAME.a, libNAME.so) and
            # objects it links. Configuration, locale data, a library's
            # runtime file and a Perl module are read by whatever tool
            # happens to be installed, or found while the linker searches
            # its folders, and say nothing of need.
            match = re.search(r'(?:(execve)\(|(?:openat\(\w+, |open\())"(/[^"]*)"', line)
            if match and (match.group(1) or re.search(r"\.(h|hh|hpp|hxx|o)$|/lib[^/]*\.(a|so)$|^/usr/include/",
                                                        match.group(2))):
                paths.add(os.path.normpath(match.group(2)))
    # Folders are shared by many packages and say nothing of what was used.
    files = sorted(p for p in paths if os.path.isfile(p))
    owners = known_owners(files)
    outside = {}
    for path, package in sorted(owners.items()):
        names = [name.strip().split(":")[0] for name in package.split(",")]
        if not any(name in allowed for name in names):
            outside.setdefault(package, path)
    if outside:
        sys.exit("build_path.py: the build used packages that Build-Depends, build-essential and the "
                 "essential packages do not bring: " +
                 "; ".join(f"{package} ({path})" for package, path in sorted(outside.items())))


if __name__ == "__main__":
    main()
