#!/usr/bin/python3
"""Writes the release's CycloneDX 1.6 bill of materials:

    /usr/bin/python3 scripts/release/sbom.py OUTPUT VERSION DIST --glibc-source FILE
        [ARTIFACT=MANIFEST]...

Every artifact in DIST is a file component with its SHA-256. Inside it: the
programs it holds (as MANIFEST, which linked.py wrote, names them: in a zip
or an archive, inside the one folder named after it), each hashed as the
artifact holds it, and the code of each Debian package linked into them,
as the manifest gives it. The dependencies draw the
graph from the release (the metadata component) down: the release to each
artifact, each artifact to its programs, each program to the packages
linked into it, each Debian package to the packages it depends on, with
the versions it accepts. glibc's source is Debian's own package, unchanged,
and is described as Debian's. The time is SOURCE_DATE_EPOCH.
"""
import argparse
import hashlib
import io
import json
import os
import re
import subprocess
import sys
import tarfile
import tempfile
import time
import uuid
import zipfile
from urllib.parse import quote

sys.dont_write_bytecode = True
from debian import deb822, debfile  # noqa: E402

from linked import Manifest, valid  # noqa: E402

AUTHORS = {"name": "The charset authors", "contact": [{"email": "charset@example.org"}]}
# Debian's glibc source holds the library under the LGPL and its utilities
# under the GPL; its copyright file names further notices for code taken
# from 4.4BSD, BIND, Sun RPC and others, which the LicenseRef stands for.
GLIBC_SOURCE_LICENCE = "LGPL-2.1-or-later AND GPL-2.0-or-later AND LicenseRef-glibc-other-notices"


def distro():
    """This machine's Debian release as package URLs name it: debian-12."""
    import platform
    fields = platform.freedesktop_os_release()
    return f"{fields['ID']}-{fields['VERSION_ID']}"


def purl(name, version=None, arch=None):
    """A Debian package's package URL in the canonical form: the name
    percent-encoded ("+" as %2B), the version with its "+" and ":" as they
    are, the qualifiers in order."""
    text = "pkg:deb/debian/" + quote(name, safe="")
    if version:
        text += "@" + quote(version, safe="+:")
    return text + f"?arch={arch}&distro={distro()}"


def sha256(data):
    return [{"alg": "SHA-256", "content": hashlib.sha256(data).hexdigest()}]


def supplier(maintainer=None):
    """Debian supplies each of its packages; the maintainer is the contact."""
    match = re.match(r"^(.*?)\s*<([^>]+)>$", maintainer or "")
    if not match:
        return {"name": "Debian"}
    return {"name": "Debian", "contact": [{"name": match.group(1), "email": match.group(2)}]}


def member(artifact, path):
    """The bytes of the file at path inside the artifact, as it holds it."""
    if artifact.endswith(".deb"):
        return debfile.DebFile(artifact).data.get_content(path)
    if artifact.endswith(".tar.gz"):
        with tarfile.open(artifact) as tar:
            return tar.extractfile(path).read()
    if artifact.endswith(".zip"):
        with zipfile.ZipFile(artifact) as z:
            return z.read(path)
    if artifact.endswith(".msi"):
        with tempfile.TemporaryDirectory() as scratch:
            subprocess.run(["msiextract", "-C", scratch, artifact], check=True, capture_output=True)
            for folder, _, files in os.walk(scratch):
                if path in files:
                    with open(os.path.join(folder, path), "rb") as f:
                        return f.read()
    sys.exit(f"sbom.py: {artifact} holds no {path}")


def linked_component(ref, p, glibc_source):
    result = {
        "type": "library", "bom-ref": ref, "name": p.bare, "version": p.version,
        "description": f"{p.what}: the code the link took from the Debian package {p.name}",
        "supplier": supplier(p.maintainer),
        "licenses": [{"expression": p.licence}],
        "purl": purl(p.bare, p.version, p.arch),
        # What the package's code was built from.
        "pedigree": {"ancestors": [{
            "type": "library", "bom-ref": ref + "/source", "name": p.origin, "version": p.origin_version,
            "supplier": supplier(p.maintainer),
            "purl": purl(p.origin, p.origin_version, "source")}]},
    }
    if p.source == "glibc":
        result["externalReferences"] = [{
            "type": "source-distribution", "url": glibc_source,
            "comment": "the complete corresponding source the LGPL asks for, published beside this file"}]
    return result


def depends(name, path):
    """A Debian package's dependencies, as components, each with the
    versions it accepts."""
    control = debfile.DebFile(path).debcontrol()
    arch = control["Architecture"]
    found = []
    for alternatives in deb822.PkgRelation.parse_relations(control["Depends"]):
        if len(alternatives) != 1:
            sys.exit(f"sbom.py: {name} depends on one of several packages, which is not described here")
        relation = alternatives[0]
        ref = f"{relation['name']}:{arch}"
        needed = {"type": "library", "bom-ref": ref, "name": relation["name"],
                  "description": f"needed by {name} as {relation['name']}",
                  "supplier": supplier(), "purl": purl(relation["name"], arch=arch)}
        if relation["version"]:
            needed["version"] = " ".join(relation["version"])
        found.append(needed)
    return found


def sbom(output, version, dist, glibc_source, contents):
    charset = {"type": "application", "name": "charset", "version": version, "supplier": AUTHORS,
               "licenses": [{"license": {"id": "MIT"}}]}
    artifacts, needed, graph = [], {}, {"charset": []}
    for name in sorted(os.listdir(dist)):
        path = os.path.join(dist, name)
        if name == "SHA256SUMS" or name == os.path.basename(output):
            continue
        with open(path, "rb") as f:
            hashes = sha256(f.read())
        graph["charset"].append(name)
        if name == glibc_source:
            control = debfile.DebFile(path).debcontrol()
            artifacts.append({
                "type": "file", "bom-ref": name, "name": name, "version": control["Version"],
                "description": "Debian's glibc-source package, unchanged: the source of the GNU C Library "
                               "(glibc) with Debian's patches, and Debian's packaging of it",
                "supplier": supplier(control["Maintainer"]), "hashes": hashes,
                "licenses": [{"expression": valid(GLIBC_SOURCE_LICENCE)}],
                "purl": purl(control["Package"], control["Version"], control["Architecture"])})
            graph[name] = []
            continue
        inside, graph[name] = [], []
        linked = Manifest(contents[name]) if name in contents else None
        # A zip's and an archive's files are in one folder named after it.
        top = re.sub(r"\.(zip|tar\.gz)$", "", name) + "/" if re.search(r"\.(zip|tar\.gz)$", name) else ""
        for program, names in sorted(linked.programs.items()) if linked else []:
            program = top + program
            ref = f"{name}/{program.lstrip('./')}"
            inside.append(dict(charset, **{
                "bom-ref": ref, "name": os.path.basename(program),
                "description": f"the program charset, as {program} in {name}",
                "hashes": sha256(member(path, program))}))
            graph[name].append(ref)
            graph[ref] = []
            for p in (linked.by_name[package] for package in names):
                package_ref = f"{name}/{p.bare}"
                if package_ref not in graph:
                    inside.append(linked_component(package_ref, p, glibc_source))
                    graph[package_ref] = []
                graph[ref].append(package_ref)
        if name.endswith(".deb"):
            for needed_component in depends(name, path):
                needed[needed_component["bom-ref"]] = needed_component
                graph[name].append(needed_component["bom-ref"])
        artifacts.append({"type": "file", "bom-ref": name, "name": name, "version": version,
                          "supplier": AUTHORS, "hashes": hashes, "components": inside})
    for ref in needed:
        graph[ref] = []
    epoch = int(os.environ["SOURCE_DATE_EPOCH"])
    serial = uuid.uuid5(uuid.NAMESPACE_URL, "charset " + version + " " +
                        " ".join(a["hashes"][0]["content"] for a in artifacts))
    bom = {
        "bomFormat": "CycloneDX", "specVersion": "1.6", "serialNumber": f"urn:uuid:{serial}",
        "version": 1,
        "metadata": {
            "timestamp": time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(epoch)),
            "supplier": AUTHORS,
            "component": dict(charset, **{"bom-ref": "charset",
                                          "description": "the release of charset " + version}),
        },
        "components": artifacts + [needed[ref] for ref in sorted(needed)],
        "dependencies": [{"ref": ref, "dependsOn": sorted(set(on))} for ref, on in sorted(graph.items())],
    }
    with open(output, "w", encoding="utf-8") as f:
        json.dump(bom, f, indent=2, sort_keys=True)
        f.write("\n")


def main():
    parser = argparse.ArgumentParser(description="Writes the release's bill of materials.")
    parser.add_argument("output")
    parser.add_argument("version")
    parser.add_argument("dist")
    parser.add_argument("--glibc-source", required=True, metavar="FILE")
    parser.add_argument("contents", nargs="*", metavar="ARTIFACT=MANIFEST",
                        help="the programs an artifact holds, and what their links took code from (linked.py)")
    args = parser.parse_intermixed_args()
    contents = dict(entry.partition("=")[::2] for entry in args.contents)
    sbom(args.output, args.version, args.dist, args.glibc_source, contents)


if __name__ == "__main__":
    main()
