#!/usr/bin/python3
"""What other people's code a release program carries, read from its link
map, and the notices that must go with it:

    /usr/bin/python3 scripts/third_party.py list MAP...
    /usr/bin/python3 scripts/third_party.py notices OUTPUT [--crlf] TITLE MAP...
    /usr/bin/python3 scripts/third_party.py sbom OUTPUT VERSION DIST [ARTIFACT=MAP[,MAP]]...

Every library file the linker took code from (an archive one of whose
members it pulled in, or a start-up object) is mapped to the Debian package
that installed it with dpkg -S, so what the notices name cannot drift from
what is linked. "list" prints one line a package: package, version, source
package, source version, SPDX licence. "notices" writes, for each package,
its name and exact version and its own /usr/share/doc/PACKAGE/copyright,
then the full text of every licence in /usr/share/common-licenses/ that
those files point to, since a reader on another system has no such folder.
"sbom" writes the release's CycloneDX bill of materials from the same maps.
"""
import hashlib
import json
import os
import re
import subprocess
import sys
import tarfile
import time
import uuid
from urllib.parse import quote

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


def purl(name, version=None, arch=None, upstream=None):
    """A Debian package's package URL: pkg:deb/debian/NAME@VERSION?..."""
    text = "pkg:deb/debian/" + name
    if version:
        text += "@" + quote(version, safe="")
    qualifiers = []
    if arch:
        qualifiers.append("arch=" + arch)
    qualifiers.append("distro=debian-12")
    if upstream:
        qualifiers.append("upstream=" + quote(upstream, safe=""))
    return text + "?" + "&".join(qualifiers)


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def glibc_source(name, path):
    """What the tar of glibc's Debian source package holds, from its .dsc."""
    with tarfile.open(path) as tar:
        dsc = next(m for m in tar.getmembers() if m.name.endswith(".dsc"))
        fields = tar.extractfile(dsc).read().decode("utf-8")
    source_version = re.search(r"^Version: (\S+)$", fields, re.M).group(1)
    return {"type": "library", "bom-ref": f"{name}/glibc", "name": "glibc",
            "version": source_version,
            "description": "the Debian source package of " + SOURCES["glibc"][0],
            "licenses": [{"expression": SOURCES["glibc"][1]}],
            "purl": purl("glibc", source_version, "source")}


def sbom(output, version, dist, contents):
    """A CycloneDX 1.6 bill of materials of every artifact in dist: each with
    its SHA-256 and, inside it, charset and every library linked into its
    programs (from their link maps); a Debian package's dependencies as
    dependencies, not contents."""
    charset = {"type": "application", "name": "charset", "version": version,
               "licenses": [{"license": {"id": "MIT"}}]}
    artifacts = []
    dependencies = []
    needed = {}
    for name in sorted(os.listdir(dist)):
        path = os.path.join(dist, name)
        if name == "SHA256SUMS" or name == os.path.basename(output):
            continue
        inside = [dict(charset, **{"bom-ref": f"{name}/charset"})]
        if name.endswith("-glibc-source.tar"):
            inside = [glibc_source(name, path)]
        for package, package_version, source, source_version in packages(contents.get(name, [])):
            bare, _, arch = package.partition(":")
            inside.append({
                "type": "library", "bom-ref": f"{name}/{bare}", "name": source,
                "version": source_version,
                "description": f"{SOURCES[source][0]}, from the Debian package {package} {package_version}",
                "licenses": [{"expression": SOURCES[source][1]}],
                "purl": purl(bare, package_version, arch or None, f"{source}@{source_version}"),
            })
        artifacts.append({"type": "file", "bom-ref": name, "name": name, "version": version,
                          "hashes": [{"alg": "SHA-256", "content": sha256(path)}],
                          "components": inside})
        if name.endswith(".deb"):
            arch = subprocess.run(["dpkg-deb", "-f", path, "Architecture"], check=True,
                                  capture_output=True, text=True).stdout.strip()
            depends = subprocess.run(["dpkg-deb", "-f", path, "Depends"], check=True,
                                     capture_output=True, text=True).stdout.strip()
            refs = []
            for relation in depends.split(","):
                package = relation.split()[0]
                ref = f"{package}:{arch}"
                needed[ref] = {"type": "library", "bom-ref": ref, "name": package,
                               "description": f"needed by charset_{version}_{arch}.deb as "
                                              f"{relation.strip()}",
                               "purl": purl(package, arch=arch)}
                refs.append(ref)
            dependencies.append({"ref": name, "dependsOn": refs})
    epoch = int(os.environ["SOURCE_DATE_EPOCH"])
    serial = uuid.uuid5(uuid.NAMESPACE_URL, "charset " + version + " " +
                        " ".join(a["hashes"][0]["content"] for a in artifacts))
    bom = {
        "bomFormat": "CycloneDX", "specVersion": "1.6", "serialNumber": f"urn:uuid:{serial}",
        "version": 1,
        "metadata": {
            "timestamp": time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(epoch)),
            "component": dict(charset, **{"bom-ref": "charset",
                                          "description": "the release of charset " + version}),
        },
        "components": artifacts + [needed[ref] for ref in sorted(needed)],
        "dependencies": dependencies,
    }
    with open(output, "w", encoding="utf-8") as f:
        json.dump(bom, f, indent=2, sort_keys=True)
        f.write("\n")


def main(args):
    if len(args) >= 4 and args[0] == "sbom":
        # sbom OUTPUT VERSION DIST [ARTIFACT=MAP[,MAP]]...
        contents = dict(arg.split("=", 1) for arg in args[4:])
        sbom(args[1], args[2], args[3], {k: v.split(",") for k, v in contents.items()})
    elif len(args) >= 2 and args[0] == "list":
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
