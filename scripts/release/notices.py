#!/usr/bin/python3
"""Writes the third-party notices that go with a release's programs: each
package their links took code from, as linked.py's MANIFEST gives it, with its exact version, its
/usr/share/doc/PACKAGE/copyright (each distinct file once), and the full
text of each licence in /usr/share/common-licenses/ that the linked code is
under, since a reader on another system has no such folder; --static adds
what the LGPL asks of a program that carries glibc linked statically.

    /usr/bin/python3 scripts/release/notices.py OUTPUT --title TITLE [--crlf]
        [--static VERSION PRESET GLIBC_SOURCE_FILE] MANIFEST
"""
import argparse

from linked import Manifest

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




def common_licences(licence):
    """The files in /usr/share/common-licenses/ of the licences of an expression."""
    return [COMMON_LICENCES[part.split(" WITH ")[0]] for part in licence.split(" AND ")
            if part.split(" WITH ")[0] in COMMON_LICENCES]


def notices(output, crlf, title, static, manifest):
    """Writes the notices of the packages the manifest's programs took code
    from; static, when given, is (version, preset, glibc source file) of a
    program that carries glibc linked in."""
    found = Manifest(manifest).packages
    parts = [title, "", "Linked into the programs, each from the Debian package named, at its exact version:", ""]
    for p in found:
        origin = f", built from {p.origin} {p.origin_version}" if p.origin != p.source else ""
        parts.append(f"- {p.what}: {p.name} {p.version} (source package {p.source} {p.source_version}"
                     f"{origin}), {p.licence}")
    if static:
        version, preset, glibc_source = static
        glibc = next(p for p in found if p.source == "glibc")
        parts += ["", STATIC_GLIBC.format(glibc_source=glibc_source, glibc_version=glibc.version,
                                          version=version, preset=preset)]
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
        for name in common_licences(p.licence):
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


def main():
    parser = argparse.ArgumentParser(description="Writes the third-party notices of linked programs.")
    parser.add_argument("output")
    parser.add_argument("--title", required=True)
    parser.add_argument("--crlf", action="store_true", help="CR LF line ends, for Windows")
    parser.add_argument("--static", nargs=3, metavar=("VERSION", "PRESET", "GLIBC_SOURCE_FILE"),
                        help="the program carries glibc linked statically")
    parser.add_argument("manifest", metavar="MANIFEST", help="what linked.py wrote of the programs")
    args = parser.parse_args()
    notices(args.output, args.crlf, args.title, args.static, args.manifest)


if __name__ == "__main__":
    main()
