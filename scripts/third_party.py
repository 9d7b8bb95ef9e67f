#!/usr/bin/python3
"""What other people's code a release program carries, read from its link
map, and the notices that must go with it:

    /usr/bin/python3 scripts/third_party.py list MAP...
    /usr/bin/python3 scripts/third_party.py notices OUTPUT [--crlf] TITLE MAP...

Every library file the linker took code from (an archive one of whose
members it pulled in, or a start-up object) is mapped to the Debian package
that installed it with dpkg -S, so what the notices name cannot drift from
what is linked. "list" prints one line a package: package, version, source
package, source version, SPDX licence. "notices" writes, for each package,
its name and exact version and its own /usr/share/doc/PACKAGE/copyright,
then the full text of every licence in /usr/share/common-licenses/ that
those files point to, since a reader on another system has no such folder.
"""
import os
import re
import subprocess
import sys

# What each source package is to a reader, and its licence as SPDX says it.
SOURCES = {
    "glibc": ("the GNU C Library (glibc)", "LGPL-2.1-or-later"),
    "gcc-12": ("GCC's runtime libraries (libstdc++, libgcc)",
               "GPL-3.0-or-later WITH GCC-exception-3.1"),
    "gcc-12-cross": ("GCC's runtime libraries (libstdc++, libgcc)",
                     "GPL-3.0-or-later WITH GCC-exception-3.1"),
    "gcc-mingw-w64": ("GCC's runtime libraries (libstdc++, libgcc)",
                      "GPL-3.0-or-later WITH GCC-exception-3.1"),
    "mingw-w64": ("the MinGW-w64 runtime (its CRT and winpthreads)",
                  "ZPL-2.1 AND MIT AND BSD-3-Clause"),
}


def linked_files(map_path):
    """The toolchain's files the link took code from."""
    files = set()
    with open(map_path, encoding="utf-8", errors="replace") as f:
        for line in f:
            member = re.match(r"^(/\S+?\.a)\(", line)
            load = re.match(r"^LOAD (/usr/\S+\.o)\s*$", line)
            if member or load:
                files.add((member or load).group(1))
    return sorted(files)


def owner(path):
    """The package (with its architecture where it has one) that installed path."""
    for candidate in (os.path.normpath(path), os.path.realpath(path)):
        result = subprocess.run(["dpkg", "-S", candidate], capture_output=True, text=True)
        if result.returncode == 0:
            # "PACKAGE[:ARCH]: PATH"
            return result.stdout.split(": ")[0]
    sys.exit(f"third_party.py: no Debian package installed {path}")


def query(package, field):
    return subprocess.run(["dpkg-query", "-W", "-f", field, package], check=True,
                          capture_output=True, text=True).stdout


def packages(maps):
    found = {}
    for map_path in maps:
        for path in linked_files(map_path):
            package = owner(path)
            if package in found:
                continue
            version = query(package, "${Version}")
            source = query(package, "${source:Package}")
            source_version = query(package, "${source:Version}")
            if source not in SOURCES:
                sys.exit(f"third_party.py: {path} comes from {source}, whose licence is not known here")
            found[package] = (version, source, source_version)
    return [(p, *found[p]) for p in sorted(found)]


def notices(output, crlf, title, maps):
    parts = [title, "", "Linked into the programs, each from the Debian package named:", ""]
    licences = []
    texts = []
    for package, version, source, source_version in packages(maps):
        what, spdx = SOURCES[source]
        parts.append(f"- {what}: {package} {version} (source {source} {source_version}), {spdx}")
        name = package.split(":")[0]
        with open(f"/usr/share/doc/{name}/copyright", encoding="utf-8") as f:
            copyright_text = f.read()
        texts += ["", "=" * 78, f"{package} {version}: /usr/share/doc/{name}/copyright", "=" * 78, "",
                  copyright_text.rstrip("\n")]
        for licence in re.findall(r"/usr/share/common-licenses/[A-Za-z0-9.+_-]*[A-Za-z0-9+_-]",
                                  copyright_text):
            if licence not in licences and os.path.isfile(licence):
                licences.append(licence)
    for licence in licences:
        with open(licence, encoding="utf-8") as f:
            texts += ["", "=" * 78, licence, "=" * 78, "", f.read().rstrip("\n")]
    text = "\n".join(parts + texts) + "\n"
    if crlf:
        text = text.replace("\n", "\r\n")
    with open(output, "w", encoding="utf-8", newline="") as f:
        f.write(text)


def main(args):
    if len(args) >= 2 and args[0] == "list":
        for row in packages(args[1:]):
            print("\t".join(row), SOURCES[row[2]][1], sep="\t")
    elif len(args) >= 4 and args[0] == "notices":
        crlf = args[2] == "--crlf"
        rest = args[3:] if crlf else args[2:]
        notices(args[1], crlf, rest[0], rest[1:])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
