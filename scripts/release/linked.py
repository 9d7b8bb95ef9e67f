#!/usr/bin/python3
"""What other people's code a release's programs carry, read from their
link maps once and written into a manifest, which the notices (notices.py)
and the bill of materials (sbom.py) both read, and so cannot drift from
what is linked or from each other.

    /usr/bin/python3 scripts/release/linked.py MANIFEST PROGRAM=[MAP]...

writes MANIFEST (JSON): "programs", each PROGRAM (its path inside the
artifact's top folder, or inside a package) with the names of the packages
its link took code from; and "packages", each such package once, with its
version, architecture, source and the source its code was built from,
maintainer, what it is to a reader, and the licence of the code the links
took from it. A PROGRAM with no MAP links nothing of others' (a Debian
package's program, which links shared libraries at run time).

Every library file the linker took code from (an archive one of whose
members it pulled in, or a start-up object) is mapped to the Debian package
that installed it with dpkg -S; each package's version and source are asked
of dpkg-query. A package's licence is that of the members the link took
from it, as its copyright file says of their source files, and must be a
valid SPDX expression.
"""
import argparse
import functools
import json
import os
import re
import subprocess
import sys

from license_expression import get_spdx_licensing

# What each source package's code is to a reader, its licence as SPDX says
# it, and the members under another licence: (pattern on "ARCHIVE(MEMBER)"
# or the start file's path, licence), the first that matches, each as the
# package's copyright file says of the member's source file. A licence with
# no SPDX id is a LicenseRef- named after the copyright file's own name for
# it; its text is in that file, which the notices carry whole.
GCC = ("GCC's runtime libraries (libstdc++, libgcc)", "GPL-3.0-or-later WITH GCC-exception-3.1", [
    # libiberty's demangler, inside libstdc++.
    (r"\(cp-demangle\.o\)$", "GPL-2.0-or-later WITH GCC-exception-2.0"),
])
GDTOA = ("arithchk|dmisc|dtoa|g__fmt|g_dfmt|g_ffmt|g_xfmt|gdtoa|gethex|gmisc|hd_init|hexnan|misc|smisc"
         "|strtodg|strtodI|strtof|strtopx|sum|ulp")
SOURCES = {
    "glibc": ("the GNU C Library (glibc)", "LGPL-2.1-or-later", [
        # From 4.4BSD.
        (r"\(prof-freq\.o\)$", "BSD-3-Clause"),
    ]),
    "gcc": GCC,
    "mingw-w64": ("the MinGW-w64 runtime (its CRT and winpthreads)", "ZPL-2.1", [
        (r"/libpthread\.a\(libwinpthread", "MIT"),
        (r"-(qnan|strtodnrp)\.o\)$", "LicenseRef-David-Gay"),
        (rf"/libmingwex\.a\([^)]*-({GDTOA})\.o\)$", "LicenseRef-Lucent"),
        (r"-mingw_pformat\.o\)$", "LicenseRef-Lucent AND LicenseRef-Keith-Marshall"),
        (r"-mingw_v?s?n?printf\.o\)$", "LicenseRef-Keith-Marshall"),
        # mingw-w64-crt/crt/ and mingw-w64-crt/misc/ are in the public domain.
        (r"/crt2\.o$|/libmingw32\.a\(", "LicenseRef-public-domain"),
        (r"-(strnlen|wcsnlen|mbrtowc|wcrtomb|___mb_cur_max_func|invalid_parameter_handler"
         r"|lc_locale_func|mingw_matherr)\.o\)$", "LicenseRef-public-domain"),
    ]),
}
def linked_members(map_path):
    """The toolchain's files the link took code from, each with the members
    it took ("ARCHIVE(MEMBER)", or a start file's own path)."""
    files = {}
    with open(map_path, encoding="utf-8", errors="replace") as f:
        for line in f:
            member = re.match(r"^(/\S+?\.a)\((\S+?)\)", line)
            load = re.match(r"^LOAD (/usr/\S+\.o)\s*$", line)
            if member:
                files.setdefault(member.group(1), set()).add(f"{member.group(1)}({member.group(2)})")
            elif load:
                files.setdefault(load.group(1), set()).add(load.group(1))
    return files


# dpkg -S reads the whole package database on every call: each path is
# asked once, and all of a link's paths in one call.
OWNERS = {}


def dpkg_owners(paths):
    """What dpkg -S says of each path it knows: path -> "PACKAGE[:ARCH]"."""
    result = subprocess.run(["dpkg", "-S", *paths], capture_output=True, text=True)
    found = {}
    for line in result.stdout.splitlines():
        # "PACKAGE[:ARCH]: PATH"; diversions ("diversion by PACKAGE from: PATH",
        # "local diversion to: PATH") are told on lines of their own.
        package, _, path = line.partition(": ")
        if "diversion " not in package:
            found[path] = package
    return found


def known_owners(paths):
    """The package (with its architecture where it has one) that installed
    each path dpkg knows, by the path as it is named or else as the links
    to it resolve."""
    normal = dpkg_owners(sorted({os.path.normpath(p) for p in paths}))
    missing = [p for p in paths if os.path.normpath(p) not in normal]
    real = dpkg_owners(sorted({os.path.realpath(p) for p in missing})) if missing else {}
    found = {}
    for p in paths:
        package = normal.get(os.path.normpath(p)) or real.get(os.path.realpath(p))
        if package:
            found[p] = package
    return found


def owners(paths):
    """known_owners of paths the link named: each must have one."""
    asked = sorted({p for p in paths if p not in OWNERS})
    if asked:
        found = known_owners(asked)
        for p in asked:
            if p not in found:
                sys.exit(f"linked.py: no Debian package installed {p}")
        OWNERS.update(found)
    return {p: OWNERS[p] for p in paths}


@functools.lru_cache(maxsize=None)
def query(package, field):
    return subprocess.run(["dpkg-query", "-W", "-f", field, package], check=True,
                          capture_output=True, text=True).stdout


def family(source):
    """The key of SOURCES for a source package: any GCC (gcc-12, gcc-14-cross,
    gcc-mingw-w64) is GCC."""
    return "gcc" if re.match(r"^gcc-([0-9]+(-cross)?|mingw-w64)$", source) else source


class Package:
    """One Debian package the link took code from."""

    def __init__(self, name, members):
        self.name = name                       # with :ARCH where it has one
        self.bare = name.split(":")[0]
        self.version = query(name, "${Version}")
        self.arch = query(name, "${Architecture}")
        self.source = query(name, "${source:Package}")
        self.source_version = query(name, "${source:Version}")
        # A cross or MinGW compiler package holds code built from another
        # source than its own, which Built-Using names: that is what is inside.
        built = re.match(r"^(\S+) \(= (\S+)\)$", query(name, "${Built-Using}").strip())
        self.origin, self.origin_version = built.groups() if built else (self.source, self.source_version)
        self.maintainer = query(name, "${Maintainer}")
        kind = family(self.origin)
        if kind not in SOURCES:
            sys.exit(f"linked.py: {name} holds code of {self.origin}, whose licence is not known here")
        self.what, default, rules = SOURCES[kind]
        licences = []
        for member in sorted(members):
            licence = next((lic for pattern, lic in rules if re.search(pattern, member)), default)
            for part in licence.split(" AND "):
                if part not in licences:
                    licences.append(part)
        self.licence = " AND ".join(licences)
        valid(self.licence)


def valid(expression):
    """An SPDX licence expression, as the SPDX licence list knows its ids and
    exceptions (a LicenseRef- stands for a text of the project's naming)."""
    info = get_spdx_licensing().validate(expression)
    refs = all(symbol.startswith("LicenseRef-") for symbol in info.invalid_symbols)
    if info.errors and not (refs and all(e.startswith("Unknown license key") for e in info.errors)):
        sys.exit(f"linked.py: '{expression}' is no valid SPDX expression: {'; '.join(info.errors)}")
    return expression


FIELDS = ("name", "bare", "version", "arch", "source", "source_version", "origin", "origin_version",
          "maintainer", "what", "licence")


def manifest(output, programs):
    """Resolves each program's link map (PROGRAM -> MAP, or None) and writes
    the manifest."""
    linked = {program: linked_members(map_path) if map_path else {} for program, map_path in programs.items()}
    owned = owners([path for files in linked.values() for path in files])
    members, names = {}, {}
    for program, files in linked.items():
        for path, taken in files.items():
            members.setdefault(owned[path], set()).update(taken)
        names[program] = sorted({owned[path] for path in files})
    found = [Package(name, members[name]) for name in sorted(members)]
    with open(output, "w", encoding="utf-8") as f:
        json.dump({"programs": names, "packages": [{k: getattr(p, k) for k in FIELDS} for p in found]},
                  f, indent=1, sort_keys=True)
        f.write("\n")


class Manifest:
    """A manifest as linked.py wrote it: programs (PROGRAM -> package
    names), and packages, each with the fields of a Package."""

    def __init__(self, path):
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
        self.programs = data["programs"]
        self.packages = [argparse.Namespace(**p) for p in data["packages"]]
        self.by_name = {p.name: p for p in self.packages}


def main():
    parser = argparse.ArgumentParser(description="Writes the manifest of what programs' links took code from.")
    parser.add_argument("output", metavar="MANIFEST")
    parser.add_argument("programs", nargs="+", metavar="PROGRAM=[MAP]", help="a program and its link map (ld -Map)")
    args = parser.parse_args()
    manifest(args.output, {program: map_path or None
                           for program, _, map_path in (entry.partition("=") for entry in args.programs)})


if __name__ == "__main__":
    main()
