// Checks the release's bill of materials, dist/charset-VERSION.cdx.json,
// against the release itself and this machine's packages: valid CycloneDX
// 1.6 by the CycloneDX library's strict validator; every other artifact
// listed once with its SHA-256 and a supplier; inside each, the programs it
// holds, hashed as it holds them, and exactly the packages the program of
// its own processor links (written here by the artifact's name: the
// target's C library and GCC's runtime, or MinGW-w64's), each at the
// version and architecture dpkg-query gives, built from its source, with a
// supplier and a licence; glibc's source described as Debian's own package;
// every supplier there, pedigree ancestors included; every package URL
// canonical (the same after a round trip through packageurl-js); and the
// dependencies a graph from the release down to every component. Prints
// "ok:" or "FAILED:" lines and exits 1 on any failure.
//   node check.mjs DIST_DIR
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Spec, Validation } from '@cyclonedx/cyclonedx-library';
import { PackageURL } from 'packageurl-js';

const [dist] = process.argv.slice(2);
let failed = 0;
function check(good, what) {
  console.log(`${good ? 'ok' : 'FAILED'}: ${what}`);
  if (!good) failed += 1;
}
const run = (cmd, args, options = {}) => execFileSync(cmd, args, { encoding: 'utf8', stdio: 'pipe', ...options });
function query(pkg, field) {
  try { return run('dpkg-query', ['-W', '-f', field, pkg]); } catch { return ''; }
}
const sha256 = (data) => createHash('sha256').update(data).digest('hex');
const release = readFileSync('/etc/os-release', 'utf8');
const field = (name) => release.match(new RegExp(`^${name}="?([^"\\n]*)"?$`, 'm'))[1];
const distro = `${field('ID')}-${field('VERSION_ID')}`;
const native = run('dpkg', ['--print-architecture']).trim();
const glibc = query(`libc6-dev:${native}`, '${Version}');
const glibcSource = `glibc-source_${glibc.replace(/^[0-9]+:/, '')}_all.deb`;
// The release's version and time, as the release checks hold them
// (../truths.bash).
const truth = (name) => run('bash', ['-c', `source "$1" && ${name}`, '-',
  new URL('../truths.bash', import.meta.url).pathname]).trim();
const version = truth('release_version');
const bomFile = `charset-${version}.cdx.json`;

// The targets and the licences of what is linked into their programs, as
// the release checks hold them (../targets.tsv): each target's processor
// name, and its linked packages, each a pattern of name:architecture (the
// purl's) with the licence of the code it gives.
const targets = new Map();
const licences = new Map();
for (const line of readFileSync(new URL('../targets.tsv', import.meta.url), 'utf8').split('\n')) {
  const [kind, ...fields] = line.split('\t');
  if (kind === 'target') {
    const [name, machine, , , packages] = fields;
    targets.set(name, { machine, linked: packages.split(' ').map((p) => p.split('=')) });
  } else if (kind === 'licence') licences.set(fields[0], fields[1]);
}
const glibcUpstream = glibc.replace(/^[0-9]+:/, '').replace(/-[^-]*$/, '');
const licenceOf = (kind) => (kind === 'glibc' && licences.get(`glibc@${glibcUpstream}`)) || licences.get(kind);
const linkedOf = (target) => targets.get(target).linked
  .map(([pattern, kind]) => ({ pattern: new RegExp(`^${pattern}$`), licence: licenceOf(kind) }));
// What each artifact must hold: its programs, and the packages linked into
// them, with the architecture each package's purl names.
function expected(name) {
  let m = name.match(/^charset_[^_]+_([a-z0-9]+)\.deb$/);
  if (m) return { programs: ['usr/bin/charset'], linked: [] };
  m = name.match(/^charset-[^-]+-linux-([a-z0-9_]+)\.tar\.gz$/);
  if (m) {
    const [target] = [...targets].find(([, t]) => t.machine === m[1]) ?? [];
    return { programs: [`charset-${version}-linux-${m[1]}/charset`], linked: target ? linkedOf(target) : [] };
  }
  m = name.match(/^charset-[^-]+-(win[0-9]+)\.(zip|msi)$/);
  if (m && targets.has(m[1])) {
    const top = m[2] === 'zip' ? `charset-${version}-${m[1]}/` : '';
    return { programs: [`${top}charset.exe`, `${top}charsetw.exe`], linked: linkedOf(m[1]) };
  }
  return { programs: [], linked: [] };
}
// The bytes of one file inside an artifact, as the artifact holds it.
function member(artifact, path) {
  const dir = mkdtempSync(join(tmpdir(), 'sbom-'));
  try {
    if (artifact.endsWith('.deb')) run('dpkg-deb', ['-x', artifact, dir]);
    else if (artifact.endsWith('.tar.gz')) run('tar', ['-xzf', artifact, '-C', dir]);
    else if (artifact.endsWith('.zip')) run('unzip', ['-q', artifact, '-d', dir]);
    else { run('msiextract', ['-C', dir, artifact]); path = `Program Files/charset/${path}`; }
    return readFileSync(join(dir, path));
  } catch { return null; } finally { rmSync(dir, { recursive: true, force: true }); }
}

const text = readFileSync(join(dist, bomFile), 'utf8');
const errors = await new Validation.JsonStrictValidator(Spec.Version.v1dot6).validate(text);
check(errors === null, `the bill of materials is valid CycloneDX 1.6${errors ? `: ${JSON.stringify(errors)}` : ''}`);
const bom = JSON.parse(text);
const epoch = Number(truth('release_epoch'));
check(bom.metadata.timestamp === new Date(epoch * 1000)
  .toISOString().replace('.000Z', 'Z'), `it is dated at the release's time: ${bom.metadata.timestamp}`);
check(bom.metadata.component?.name === 'charset' && bom.metadata.component.version === version,
  `it is the bill of materials of charset ${version}`);
// Its own format, held whole: CycloneDX 1.6, the first version of this
// bill, and a serial number that is an RFC 4122 UUID as a URN.
check(bom.bomFormat === 'CycloneDX' && bom.specVersion === '1.6' && bom.version === 1,
  `its format is CycloneDX 1.6, version 1 of the bill: ${bom.bomFormat} ${bom.specVersion} ${bom.version}`);
check(/^urn:uuid:[0-9a-f]{8}-[0-9a-f]{4}-[1-8][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/.test(bom.serialNumber ?? ''),
  `its serial number is a UUID's URN: ${bom.serialNumber}`);
const meta = bom.metadata.component;
check(meta.type === 'application' && meta['bom-ref'] === 'charset' && meta.supplier?.name === 'The charset authors' &&
  bom.metadata.supplier?.name === 'The charset authors' && meta.licenses?.length === 1 &&
  meta.licenses[0].license?.id === 'MIT', 'the release is an application of the charset authors\', under MIT');
check(JSON.stringify(Object.keys(bom).sort()) ===
  JSON.stringify(['bomFormat', 'components', 'dependencies', 'metadata', 'serialNumber', 'specVersion', 'version']),
  `it holds what a bill of materials holds, and nothing else: ${Object.keys(bom).sort().join(', ')}`);

// Every component, wherever it stands, and every package URL.
const all = [];
const purls = [];
(function walk(node, isComponent) {
  if (Array.isArray(node)) node.forEach((n) => walk(n, isComponent));
  else if (node && typeof node === 'object') {
    if (isComponent) all.push(node);
    if (typeof node.purl === 'string') purls.push(node.purl);
    for (const [key, value] of Object.entries(node)) walk(value, ['components', 'ancestors'].includes(key));
  }
}(bom.components, true));
for (const c of all) check(Boolean(c.supplier?.name), `${c['bom-ref']}: names its supplier`);
for (const purl of purls) {
  let parsed = null;
  try { parsed = PackageURL.fromString(purl); } catch { /* reported below */ }
  check(parsed !== null && parsed.toString() === purl && parsed.type === 'deb' && parsed.namespace === 'debian' &&
    /^[a-z0-9]+$/.test(parsed.qualifiers?.arch ?? '') && parsed.qualifiers?.distro === distro &&
    JSON.stringify(Object.keys(parsed.qualifiers).sort()) === '["arch","distro"]' && !parsed.subpath,
  `${purl}: canonical, a Debian package's, with its architecture and distro=${distro} as its only qualifiers`);
}

const files = bom.components.filter((c) => c.type === 'file');
const artifacts = readdirSync(dist).filter((n) => n !== 'SHA256SUMS' && n !== bomFile).sort();
check(JSON.stringify(files.map((c) => c.name)) === JSON.stringify(artifacts),
  'it lists every other artifact of the release once');
const graph = new Map((bom.dependencies ?? []).map((d) => [d.ref, d.dependsOn ?? []]));
check(JSON.stringify([...graph.get('charset') ?? []].sort()) === JSON.stringify(artifacts),
  'the release depends on each artifact');
for (const file of files) {
  const path = join(dist, file.name);
  check(file.hashes?.length === 1 && file.hashes[0].alg === 'SHA-256' &&
    file.hashes[0].content === sha256(readFileSync(path)), `${file.name}: its SHA-256 is right`);
  if (file.name === glibcSource) {
    const purl = PackageURL.fromString(file.purl);
    check(file.version === glibc && purl.name === 'glibc-source' && purl.version === glibc &&
      purl.qualifiers?.arch === 'all' &&
      file.supplier?.name === 'Debian' && /^LGPL-2\.1-or-later AND GPL-2\.0-or-later/.test(file.licenses?.[0]?.expression),
    `${file.name}: Debian's glibc-source ${glibc}, supplied by Debian, under glibc's licences`);
    continue;
  }
  check(file.version === version && file.supplier?.name === 'The charset authors',
    `${file.name}: charset ${version}'s, supplied by its authors`);
  const want = expected(file.name);
  const inside = file.components ?? [];
  const programs = inside.filter((c) => c.type === 'application');
  const prefix = `${file.name}/`;
  check(JSON.stringify(programs.map((c) => c['bom-ref'].slice(prefix.length)).sort()) ===
    JSON.stringify([...want.programs].sort()) && JSON.stringify([...graph.get(file['bom-ref']) ?? []]
    .filter((r) => r.startsWith(prefix)).sort()) === JSON.stringify(programs.map((c) => c['bom-ref']).sort()),
  `${file.name}: holds ${want.programs.join(', ')}, and depends on each`);
  for (const program of programs) {
    const bytes = member(path, program['bom-ref'].slice(prefix.length));
    check(bytes !== null && program.hashes?.[0]?.content === sha256(bytes) && program.name === program['bom-ref']
      .split('/').pop() && program.version === version && program.licenses?.[0]?.license?.id === 'MIT',
    `${program['bom-ref']}: charset ${version} under MIT, its SHA-256 that of the file the artifact holds`);
  }
  const linked = inside.filter((c) => c.type === 'library');
  const names = linked.map((c) => {
    const purl = PackageURL.fromString(c.purl);
    return `${purl.name}:${purl.qualifiers.arch}`;
  }).sort();
  check(names.length === want.linked.length && want.linked.every((w) => names.filter((n) => w.pattern.test(n))
    .length === 1), `${file.name}: the packages linked into its programs are its own target's: ${names.join(', ')}`);
  for (const program of programs) {
    check(JSON.stringify([...graph.get(program['bom-ref']) ?? []].sort()) ===
      JSON.stringify(linked.map((c) => c['bom-ref']).sort()),
    `${program['bom-ref']}: depends on each package linked into it`);
  }
  for (const c of linked) {
    const purl = PackageURL.fromString(c.purl);
    const pkg = `${purl.name}:${purl.qualifiers.arch}`;
    const builtUsing = query(pkg, '${Built-Using}').trim().match(/^(\S+) \(= (\S+)\)$/);
    const [origin, originVersion] = builtUsing ? builtUsing.slice(1)
      : [query(pkg, '${source:Package}'), query(pkg, '${source:Version}')];
    const [ancestor] = c.pedigree?.ancestors ?? [];
    check(c.name === purl.name && c.version === query(pkg, '${Version}') && purl.version === c.version,
      `${file.name}: ${c.name} is at ${c.version}, ${pkg}'s own version`);
    const originPurl = ancestor ? PackageURL.fromString(ancestor.purl) : null;
    check((c.pedigree?.ancestors ?? []).length === 1 && ancestor?.name === origin && ancestor.version === originVersion &&
      originPurl.name === origin && originPurl.version === originVersion && originPurl.qualifiers.arch === 'source' &&
      ancestor.supplier?.name === 'Debian',
    `${file.name}: ${c.name} is built from ${origin} ${originVersion}, Debian's source package, its package URL its own`);
    check(purl.qualifiers.arch === pkg.split(':')[1] && pkg.split(':')[1] === query(pkg, '${Architecture}'),
      `${file.name}: ${c.name}'s package URL names its architecture, ${purl.qualifiers.arch}`);
    const licence = want.linked.find((w) => w.pattern.test(pkg))?.licence;
    const terms = (expression) => (expression ?? '').split(' AND ').sort().join(' AND ');
    check(c.supplier?.name === 'Debian' && c.licenses?.length === 1 && licence !== undefined &&
      terms(c.licenses[0].expression) === terms(licence),
    `${file.name}: ${c.name} is supplied by Debian, its code under ${licence}`);
    if (c.name === 'libc6-dev') {
      check(/^LGPL-2\.1-or-later( AND |$)/.test(c.licenses[0].expression) &&
        c.externalReferences?.some((r) => r.type === 'source-distribution' && r.url === glibcSource) &&
        artifacts.includes(glibcSource), `${file.name}: glibc under the LGPL, its source ${glibcSource} in the release`);
    }
  }
  if (file.name.endsWith('.deb')) {
    const deps = (graph.get(file['bom-ref']) ?? []).filter((r) => !r.startsWith(prefix))
      .map((ref) => bom.components.find((c) => c['bom-ref'] === ref));
    const arch = run('dpkg-deb', ['-f', path, 'Architecture']).trim();
    const depends = run('dpkg-deb', ['-f', path, 'Depends']).trim().split(/,\s*/)
      .map((r) => r.match(/^(\S+)(?: \((>=|=) (\S+)\))?$/))
      .map((m) => `${m[1]}:${arch} ${m[3] ? `${m[2]} ${m[3]}` : ''}`).sort();
    check(JSON.stringify(deps.map((d) => `${d?.name}:${d && PackageURL.fromString(d.purl).qualifiers.arch} ` +
      `${d?.version ?? ''}`).sort()) === JSON.stringify(depends),
    `${file.name}: depends on ${depends.join(', ')}`);
  }
}
// Every component is reached from the release.
const reached = new Set(['charset']);
const todo = ['charset'];
while (todo.length) for (const ref of graph.get(todo.pop()) ?? []) if (!reached.has(ref)) { reached.add(ref); todo.push(ref); }
const refs = all.filter((c) => !c['bom-ref'].endsWith('/source')).map((c) => c['bom-ref']);
check(refs.every((r) => reached.has(r)), `the dependencies reach every component from the release: ${
  refs.filter((r) => !reached.has(r)).join(', ') || 'all'}`);
process.exit(failed ? 1 : 0);
