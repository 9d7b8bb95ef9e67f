// Checks the release's bill of materials against the release and this
// machine's packages: valid CycloneDX 1.6 by the CycloneDX library's own
// strict JSON validator; every other artifact listed once with its right
// SHA-256 and a supplier; every package URL canonical (the same after a
// round trip through packageurl-js), of a Debian package with its
// architecture and this machine's Debian release; every component of
// Debian's at the version dpkg-query gives, built from the source its
// Built-Using or source fields name, with a supplier and a licence; the
// glibc inside each static archive pointing to its corresponding source in
// the release; the glibc source file naming the package it is; each Debian
// package's dependencies with the versions they accept. Prints "ok:" or
// "FAILED:" lines and exits 1 on any failure.
//   node check.mjs DIST_DIR BOM_FILE
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { readdirSync, readFileSync } from 'node:fs';
import { basename, join } from 'node:path';
import { Spec, Validation } from '@cyclonedx/cyclonedx-library';
import { PackageURL } from 'packageurl-js';

const [dist, bomFile] = process.argv.slice(2);
let failed = 0;
function check(good, what) {
  console.log(`${good ? 'ok' : 'FAILED'}: ${what}`);
  if (!good) failed += 1;
}
// What dpkg knows of an installed package; nothing for one it does not know.
function query(pkg, field) {
  try {
    return execFileSync('dpkg-query', ['-W', '-f', field, pkg], { encoding: 'utf8', stdio: 'pipe' });
  } catch {
    return '';
  }
}
const release = readFileSync('/etc/os-release', 'utf8');
const field = (name) => release.match(new RegExp(`^${name}="?([^"\\n]*)"?$`, 'm'))[1];
const distro = `${field('ID')}-${field('VERSION_ID')}`;
const glibc = query(`libc6-dev:${execFileSync('dpkg', ['--print-architecture'], { encoding: 'utf8' }).trim()}`,
  '${Version}');

const text = readFileSync(bomFile, 'utf8');
const validator = new Validation.JsonStrictValidator(Spec.Version.v1dot6);
const errors = await validator.validate(text);
check(errors === null, `the bill of materials is valid CycloneDX 1.6${errors ? `: ${JSON.stringify(errors)}` : ''}`);
const bom = JSON.parse(text);

// Every package URL in it, wherever it stands.
const purls = [];
(function walk(node) {
  if (Array.isArray(node)) node.forEach(walk);
  else if (node && typeof node === 'object') {
    if (typeof node.purl === 'string') purls.push(node.purl);
    Object.values(node).forEach(walk);
  }
}(bom));
for (const purl of purls) {
  let parsed = null;
  try { parsed = PackageURL.fromString(purl); } catch { /* reported below */ }
  check(parsed !== null && parsed.toString() === purl && parsed.type === 'deb' && parsed.namespace === 'debian' &&
    /^[a-z0-9]+$/.test(parsed.qualifiers?.arch ?? '') && parsed.qualifiers?.distro === distro,
  `${purl}: canonical, a Debian package's, with its architecture and distro=${distro}`);
}

const files = bom.components.filter((c) => c.type === 'file');
const artifacts = readdirSync(dist).filter((n) => n !== 'SHA256SUMS' && n !== basename(bomFile)).sort();
check(JSON.stringify(files.map((c) => c.name)) === JSON.stringify(artifacts),
  'it lists every other artifact of the release once');
const glibcSource = `glibc-source_${glibc.replace(/^[0-9]+:/, '')}_all.deb`;
for (const file of files) {
  const hash = createHash('sha256').update(readFileSync(join(dist, file.name))).digest('hex');
  check(file.hashes?.length === 1 && file.hashes[0].alg === 'SHA-256' && file.hashes[0].content === hash &&
    file.supplier?.name, `${file.name}: its SHA-256 is right, and it names its supplier`);
  if (file.name === glibcSource) {
    const [source] = file.components ?? [];
    check(file.components?.length === 1 && source.name === 'glibc-source' && source.version === glibc &&
      PackageURL.fromString(source.purl).version === glibc && source.supplier?.name === 'Debian',
    `${file.name}: holds Debian's glibc-source ${glibc}`);
    continue;
  }
  check(file.components?.some((c) => c.name === 'charset' && c.licenses?.[0]?.license?.id === 'MIT' &&
    c.supplier?.name), `${file.name}: holds charset, under MIT, with its supplier`);
  for (const c of file.components.filter((x) => x.name !== 'charset')) {
    const purl = PackageURL.fromString(c.purl);
    const pkg = `${purl.name}:${purl.qualifiers.arch}`;
    const builtUsing = query(pkg, '${Built-Using}').trim().match(/^(\S+) \(= (\S+)\)$/);
    const [origin, originVersion] = builtUsing ? builtUsing.slice(1)
      : [query(pkg, '${source:Package}'), query(pkg, '${source:Version}')];
    const [ancestor] = c.pedigree?.ancestors ?? [];
    check(c.name === purl.name && c.version === query(pkg, '${Version}') && purl.version === c.version &&
      purl.qualifiers.arch === query(pkg, '${Architecture}'),
    `${file.name}: ${c.name} is at ${c.version}, ${pkg}'s own version and architecture`);
    check(ancestor?.name === origin && ancestor.version === originVersion &&
      PackageURL.fromString(ancestor.purl).qualifiers.arch === 'source',
    `${file.name}: ${c.name} is built from ${origin} ${originVersion}`);
    check(c.supplier?.name === 'Debian' && c.licenses?.length === 1 && c.licenses[0].expression,
      `${file.name}: ${c.name} names its supplier and licence`);
  }
  if (/-linux-.*\.tar\.gz$/.test(file.name)) {
    const libc = file.components.find((c) => c.name === 'libc6-dev');
    check(libc?.version === glibc && /^LGPL-2\.1-or-later( AND |$)/.test(libc.licenses?.[0]?.expression) &&
      libc.externalReferences?.some((r) => r.type === 'source-distribution' && r.url === glibcSource) &&
      artifacts.includes(glibcSource),
    `${file.name}: holds glibc ${glibc}, under the LGPL, its source ${glibcSource} in the release`);
  }
  if (/\.(zip|msi)$/.test(file.name)) {
    check(file.components.some((c) => c.name === 'mingw-w64-i686-dev') &&
      file.components.some((c) => /^g\+\+-mingw-w64-i686-/.test(c.name)),
    `${file.name}: holds the MinGW-w64 runtime and GCC's runtime libraries`);
  }
  if (file.name.endsWith('.deb')) {
    const needs = bom.dependencies.find((d) => d.ref === file['bom-ref'])?.dependsOn ?? [];
    const deps = needs.map((ref) => bom.components.find((c) => c['bom-ref'] === ref));
    const depends = execFileSync('dpkg-deb', ['-f', join(dist, file.name), 'Depends'], { encoding: 'utf8' })
      .trim().split(/,\s*/).map((r) => r.match(/^(\S+)(?: \((>=|=) (\S+)\))?$/))
      .map((m) => `${m[1]} ${m[3] ? `${m[2]} ${m[3]}` : ''}`).sort();
    check(JSON.stringify(deps.map((d) => `${d?.name} ${d?.version ?? ''}`).sort()) ===
      JSON.stringify(depends) && file.components.length === 1,
    `${file.name}: depends on ${depends.join(', ')}, and holds only charset`);
  }
}
process.exit(failed ? 1 : 0);
