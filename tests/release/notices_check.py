"""Checks a THIRD-PARTY-NOTICES file against this machine's packages, and
prints "ok: ..." or "FAILED: ..." a line; exits 1 on a failure.

    python3 tests/release/notices_check.py NOTICES PACKAGE_PATTERN=LICENCES...

Each PACKAGE_PATTERN (a regular expression of NAME:ARCHITECTURE) must match
exactly one package the notices list, and every listed package one pattern; the
licences the line gives must be LICENCES ("A AND B WITH C", in any order). Each
package's line must give the version, source package and source version
dpkg-query gives, and the source its code was built from (Built-Using) where
that is another. Its copyright file must stand in the notices whole, once.
Each licence on the lines must have its text there: the full text from
/usr/share/common-licenses/ that a copyright file of theirs refers to, each
once and no other, or the copyright file's own paragraph for it.
"""
import re
import subprocess
import sys

RULE = "=" * 78
# The file in /usr/share/common-licenses/ of each licence that has one.
COMMON = {"LGPL-2.1-or-later": "LGPL-2.1", "GPL-3.0-or-later": "GPL-3", "GPL-2.0-or-later": "GPL-2"}
# A line only the text of that licence or exception holds, in a copyright
# file or in the notices.
MARKS = {
    "BSD-3-Clause": "Neither the name of the University nor the names of its contributors",
    "ZPL-2.1": "License: ZPL-2.1",
    "MIT": "License: expat",
    "GCC-exception-3.1": "GCC RUNTIME LIBRARY EXCEPTION",
    "GCC-exception-2.0": "gives you unlimited permission to link the compiled",
}

failed = 0


def check(good, what):
    global failed
    print(("ok: " if good else "FAILED: ") + what)
    failed += not good


def query(package, field):
    return subprocess.run(["dpkg-query", "-W", "-f", field, package], check=True,
                          capture_output=True, text=True).stdout


def sections(text):
    """The notices' head, and each section: {title: body}."""
    parts = text.split("\n" + RULE + "\n")
    head, found = parts[0], {}
    for title, body in zip(parts[1::2], parts[2::2]):
        found.setdefault(title, []).append(body.strip("\n"))
    return head, found


def main(path, patterns):
    with open(path, encoding="utf-8", newline="") as f:
        text = f.read().replace("\r\n", "\n")
    head, found = sections(text)
    lines = re.findall(r"^- [^:]+: (\S+) (\S+) \(source package (\S+) (\S+)(?:, built from (\S+) (\S+))?\), (.+)$",
                       head, re.M)
    # Each package by its name and architecture, as dpkg-query gives them,
    # whether or not the line names the architecture.
    full = {line[0]: query(line[0], "${Package}:${Architecture}") for line in lines}
    names = list(full.values())
    expected = dict(argument.split("=", 1) for argument in patterns)
    for pattern, licence in expected.items():
        matching = [line for line in lines if re.fullmatch(pattern, full[line[0]])]
        check(len(matching) == 1, f"one package listed is {pattern}: {[line[0] for line in matching]}")
        check(len(matching) == 1 and sorted(matching[0][6].split(" AND ")) == sorted(licence.split(" AND ")),
              f"{pattern}: the code taken from it is under {licence}")
    check(all(any(re.fullmatch(p, n) for p in expected) for n in names), f"no other package is listed: {names}")
    copyrights = [body for title, bodies in found.items() if "/copyright" in title for body in bodies]
    licences = set()
    for name, version, source, source_version, origin, origin_version, licence in lines:
        check(version == query(name, "${Version}"), f"{name}: version {version} is the package's own")
        check((source, source_version) == (query(name, "${source:Package}"), query(name, "${source:Version}")),
              f"{name}: its source package is {source} {source_version}")
        built = query(name, "${Built-Using}").strip()
        check(built == (f"{origin} (= {origin_version})" if origin else "") or
              (not origin and built == f"{source} (= {source_version})"),
              f"{name}: built from what its Built-Using says ({built or 'its own source'})")
        with open(f"/usr/share/doc/{name.split(':')[0]}/copyright", encoding="utf-8") as f:
            own = f.read().strip("\n")
        check(copyrights.count(own) == 1, f"{name}: its copyright file stands in the notices whole, once")
        licences.update(re.split(r" AND | WITH ", licence))
    check(len(copyrights) == len(set(copyrights)), "each copyright file stands once")
    texts = [title for title in found if title.startswith("/usr/share/common-licenses/")]
    wanted = sorted("/usr/share/common-licenses/" + COMMON[lic] for lic in licences if lic in COMMON)
    check(sorted(texts) == wanted, f"the licence texts are those the linked code is under: {wanted}")
    for title in texts:
        with open(title, encoding="utf-8") as f:
            full = f.read().strip("\n")
        check(found[title] == [full], f"{title} stands whole, once")
        check(any(re.search(re.escape(title) + r"\b", c) for c in copyrights),
              f"{title} is one a copyright file of theirs refers to")
    for licence in sorted(licences - set(COMMON)):
        if licence.startswith("LicenseRef-"):
            mark = "License: " + licence[len("LicenseRef-"):]
        else:
            mark = MARKS.get(licence)
        check(mark is not None and mark in text.replace(head, "", 1),
              f"{licence}: its text is in the notices ({mark})")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2:])
