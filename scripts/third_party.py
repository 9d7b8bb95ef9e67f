#!/usr/bin/python3
"""What other people's code a release program carries, read from its link
map, and the notices that must go with it:

    /usr/bin/python3 scripts/third_party.py list MAP...
    /usr/bin/python3 scripts/third_party.py notices OUTPUT [--crlf] TITLE [--static VERSION] MAP...
    /usr/bin/python3 scripts/third_party.py sbom OUTPUT VERSION DIST [ARTIFACT=MAP[,MAP]]...

Every library file the linker took code from (an archive one of whose
members it pulled in, or a start-up object) is mapped to the Debian package
that installed it with dpkg -S, so what the notices name cannot drift from
what is linked; each package's version and source are asked of dpkg-query.
A package's licence is that of the members the link took from it, as its
copyright file says of their source files. "list" prints one line a
package: package, version, the source it was built from and its version,
licence. "notices" writes each package with its exact version, its
/usr/share/doc/PACKAGE/copyright (each distinct file once), and the full
text of each licence in /usr/share/common-licenses/ that the linked code is
under, since a reader on another system has no such folder; --static adds
what the LGPL asks of a program that carries glibc linked statically.
"sbom" writes the release's CycloneDX bill of materials from the same maps.
"""
import functools
import hashlib
import json
import os
import re
import subprocess
import sys
import time
import uuid
from urllib.parse import quote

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
# The texts /usr/share/common-licenses/ holds for the SPDX ids above.
COMMON_LICENCES = {"LGPL-2.1-or-later": "LGPL-2.1", "GPL-3.0-or-later": "GPL-3",
                   "GPL-2.0-or-later": "GPL-2"}
# Exceptions whose text no file of the packages carries, as the source files
# that they cover state them.
EXCEPTIONS = {"GCC-exception-2.0": """\
GCC-exception-2.0, as libiberty's demangler (cp-demangle.c), linked in from
libstdc++, states it beside the GNU General Public License, version 2 or later:

In addition to the permissions in the GNU General Public License, the Free
Software Foundation gives you unlimited permission to link the compiled
version of this file into combinations with other programs, and to
distribute those combinations without any restriction coming from the use
of this file.  (The General Public License restrictions do apply in other
respects; for example, they cover modification of the file, and
distribution when not linked into a combine executable.)"""}
STATIC_GLIBC = """\
The GNU C Library is linked into this program statically. As its licence,
the GNU Lesser General Public License 2.1, asks (section 6):

- Its complete corresponding source is published beside this archive, in
  the same release: {glibc_source}, Debian's
  glibc at exactly the version linked ({glibc_version}: the library's
  source with Debian's patches applied, /usr/src/glibc/glibc-*.tar.xz,
  and Debian's packaging, /usr/src/glibc/debian/), and
  charset-{version}.tar.gz, the source of charset itself.
- Whoever passes this program on passes these two files on with it.
- To relink the program with a changed glibc, build the source release
  against that glibc's libc.a and start files (crt1.o, crti.o, crtn.o),
  here in /path/to/glibc/lib:

      tar -xzf charset-{version}.tar.gz && cd charset-{version}
      cmake --preset {preset} -B relinked \\
        -DCMAKE_EXE_LINKER_FLAGS="-B/path/to/glibc/lib -L/path/to/glibc/lib"
      cmake --build relinked

  relinked/charset is the program, and relinked/charset.map names each
  file it was linked from."""


def release_presets():
    """Each Linux target's release preset, from the targets' table."""
    table = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cmake", "targets.tsv")
    with open(table, encoding="utf-8") as f:
        rows = [line.rstrip("\n").split("\t") for line in f if line.strip() and not line.startswith("#")]
    return {row[0]: row[4] for row in rows}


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


def owners(paths):
    """The package (with its architecture where it has one) that installed
    each path, by the path as the link named it or else as the link to it
    resolves."""
    asked = sorted({p for p in paths if p not in OWNERS})
    if asked:
        normal = dpkg_owners(sorted({os.path.normpath(p) for p in asked}))
        missing = [p for p in asked if os.path.normpath(p) not in normal]
        real = dpkg_owners(sorted({os.path.realpath(p) for p in missing})) if missing else {}
        for p in asked:
            package = normal.get(os.path.normpath(p)) or real.get(os.path.realpath(p))
            if not package:
                sys.exit(f"third_party.py: no Debian package installed {p}")
            OWNERS[p] = package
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
            sys.exit(f"third_party.py: {name} holds code of {self.origin}, whose licence is not known here")
        self.what, default, rules = SOURCES[kind]
        licences = []
        for member in sorted(members):
            licence = next((lic for pattern, lic in rules if re.search(pattern, member)), default)
            for part in licence.split(" AND "):
                if part not in licences:
                    licences.append(part)
        self.licence = " AND ".join(licences)

    def common_licences(self):
        return [COMMON_LICENCES[part.split(" WITH ")[0]] for part in self.licence.split(" AND ")
                if part.split(" WITH ")[0] in COMMON_LICENCES]


def packages(maps):
    members = {}
    linked = [linked_members(map_path) for map_path in maps]
    owned = owners([path for files in linked for path in files])
    for files in linked:
        for path, taken in files.items():
            members.setdefault(owned[path], set()).update(taken)
    return [Package(name, members[name]) for name in sorted(members)]



def notices(output, crlf, title, static, maps):
    found = packages(maps)
    parts = [title, "", "Linked into the programs, each from the Debian package named, at its exact version:", ""]
    for p in found:
        origin = f", built from {p.origin} {p.origin_version}" if p.origin != p.source else ""
        parts.append(f"- {p.what}: {p.name} {p.version} (source package {p.source} {p.source_version}"
                     f"{origin}), {p.licence}")
    if static:
        glibc = next(p for p in found if p.source == "glibc")
        preset = release_presets()[glibc.arch]
        parts += ["", STATIC_GLIBC.format(glibc_source=f"glibc-source_{glibc.version}_all.deb",
                                          glibc_version=glibc.version, version=static, preset=preset)]
    texts = []
    # Packages of one source often share one copyright file: each once.
    copyrights = {}
    for p in found:
        with open(f"/usr/share/doc/{p.bare}/copyright", encoding="utf-8") as f:
            copyrights.setdefault(f.read(), []).append(p)
    for text, sharing in copyrights.items():
        names = ", ".join(p.name for p in sharing)
        texts += ["", "=" * 78, f"/usr/share/doc/{sharing[0].bare}/copyright, of {names}", "=" * 78, "",
                  text.rstrip("\n")]
    licences = []
    for p in found:
        for name in p.common_licences():
            if name not in licences:
                licences.append(name)
    for name in licences:
        path = "/usr/share/common-licenses/" + name
        with open(path, encoding="utf-8") as f:
            texts += ["", "=" * 78, path, "=" * 78, "", f.read().rstrip("\n")]
    for name, exception in EXCEPTIONS.items():
        if any(f" WITH {name}" in p.licence for p in found):
            texts += ["", "=" * 78, name, "=" * 78, "", exception]
    text = "\n".join(parts + texts) + "\n"
    if crlf:
        text = text.replace("\n", "\r\n")
    with open(output, "w", encoding="utf-8", newline="") as f:
        f.write(text)


def distro():
    """This machine's Debian release as package URLs name it: debian-12."""
    fields = {}
    with open("/etc/os-release", encoding="utf-8") as f:
        for line in f:
            key, _, value = line.strip().partition("=")
            fields[key] = value.strip('"')
    return f"{fields['ID']}-{fields['VERSION_ID']}"


def purl(name, version=None, arch=None):
    """A Debian package's package URL in the canonical form: the name
    percent-encoded ("+" as %2B), the version with its "+" and ":" as they
    are, the qualifiers in order."""
    text = "pkg:deb/debian/" + quote(name, safe="")
    if version:
        text += "@" + quote(version, safe="+:")
    return text + f"?arch={arch}&distro={distro()}"


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def supplier(maintainer):
    """Debian supplies each package; its maintainer is the contact."""
    match = re.match(r"^(.*?)\s*<([^>]+)>$", maintainer)
    contact = {"name": match.group(1), "email": match.group(2)} if match else {"name": maintainer}
    return {"name": "Debian", "contact": [contact]}


def component(ref, p, glibc_source):
    result = {
        "type": "library", "bom-ref": ref, "name": p.bare, "version": p.version,
        "description": f"{p.what}: the code the link took from the Debian package {p.name}",
        "supplier": supplier(p.maintainer),
        "licenses": [{"expression": p.licence}],
        "purl": purl(p.bare, p.version, p.arch),
        # What the package's code was built from.
        "pedigree": {"ancestors": [{
            "type": "library", "bom-ref": ref + "/source", "name": p.origin, "version": p.origin_version,
            "purl": purl(p.origin, p.origin_version, "source")}]},
    }
    if p.source == "glibc" and glibc_source:
        result["externalReferences"] = [{
            "type": "source-distribution", "url": glibc_source,
            "comment": "the complete corresponding source the LGPL asks for, published beside this file"}]
    return result


def sbom(output, version, dist, contents):
    """A CycloneDX 1.6 bill of materials of every artifact in dist: each with
    its SHA-256 and, inside it, charset and the code of every package linked
    into its programs (from their link maps); a Debian package's
    dependencies as dependencies, each with the versions it accepts."""
    authors = {"name": "The charset authors", "contact": [{"email": "charset@example.org"}]}
    charset = {"type": "application", "name": "charset", "version": version, "supplier": authors,
               "licenses": [{"license": {"id": "MIT"}}]}
    names = sorted(os.listdir(dist))
    glibc_source = next((n for n in names if n.startswith("glibc-source_")), None)
    artifacts = []
    dependencies = []
    needed = {}
    for name in names:
        path = os.path.join(dist, name)
        if name == "SHA256SUMS" or name == os.path.basename(output):
            continue
        inside = [dict(charset, **{"bom-ref": f"{name}/charset"})]
        if name == glibc_source:
            package = subprocess.run(["dpkg-deb", "-f", path, "Package", "Version", "Maintainer"], check=True,
                                     capture_output=True, text=True).stdout
            fields = dict(line.split(": ", 1) for line in package.splitlines())
            inside = [{"type": "library", "bom-ref": f"{name}/glibc-source", "name": "glibc-source",
                       "version": fields["Version"],
                       "description": "the source of the GNU C Library (glibc) with Debian's patches, "
                                      "and Debian's packaging of it",
                       "supplier": supplier(fields["Maintainer"]),
                       "purl": purl("glibc-source", fields["Version"], "all")}]
        for p in packages(contents.get(name, [])):
            inside.append(component(f"{name}/{p.bare}", p, glibc_source))
        artifacts.append({"type": "file", "bom-ref": name, "name": name, "version": version,
                          "supplier": authors,
                          "hashes": [{"alg": "SHA-256", "content": sha256(path)}],
                          "components": inside})
        if name.endswith(".deb") and name != glibc_source:
            fields = subprocess.run(["dpkg-deb", "-f", path, "Architecture", "Depends"], check=True,
                                    capture_output=True, text=True).stdout
            arch, depends = re.match(r"^Architecture: (\S+)\nDepends: (.*)$", fields.strip(), re.S).groups()
            refs = []
            for relation in depends.split(","):
                match = re.match(r"^\s*(\S+)(?:\s*\((>=|=)\s*(\S+)\))?\s*$", relation)
                if not match:
                    sys.exit(f"third_party.py: {name} depends on '{relation}', which is not understood here")
                package, op, least = match.groups()
                ref = f"{package}:{arch}"
                needed[ref] = {"type": "library", "bom-ref": ref, "name": package,
                               "description": f"needed by {name} as {relation.strip()}",
                               "supplier": {"name": "Debian"},
                               "purl": purl(package, arch=arch)}
                # The versions it accepts, as Debian writes them.
                if least:
                    needed[ref]["version"] = f"{op} {least}"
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
            "supplier": authors,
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
        for p in packages(args[1:]):
            print(p.name, p.version, p.origin, p.origin_version, p.licence, sep="\t")
    elif len(args) >= 4 and args[0] == "notices":
        crlf = args[2] == "--crlf"
        rest = args[3:] if crlf else args[2:]
        title, rest = rest[0], rest[1:]
        static = None
        if rest[:1] == ["--static"]:
            static, rest = rest[1], rest[2:]
        notices(args[1], crlf, title, static, rest)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
