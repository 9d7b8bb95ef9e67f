// Checks the release's bill of materials: valid CycloneDX 1.6 by the
// CycloneDX library's own strict JSON validator; every other artifact in the
// folder listed once with its right SHA-256; the glibc inside each static
// Linux archive named with the version it was linked from; each Debian
// package's dependencies given as dependencies. Prints "ok:" or "FAILED:"
// lines and exits 1 on any failure.
//   node check.mjs DIST_DIR BOM_FILE GLIBC_VERSION
import { createHash } from 'node:crypto';
import { readdirSync, readFileSync } from 'node:fs';
import { basename, join } from 'node:path';
import { Spec, Validation } from '@cyclonedx/cyclonedx-library';

const [dist, bomFile, glibc] = process.argv.slice(2);
let failed = 0;
function check(good, what) {
  console.log(`${good ? 'ok' : 'FAILED'}: ${what}`);
  if (!good) failed += 1;
}

const text = readFileSync(bomFile, 'utf8');
const validator = new Validation.JsonStrictValidator(Spec.Version.v1dot6);
const errors = await validator.validate(text);
check(errors === null, `the bill of materials is valid CycloneDX 1.6${errors ? `: ${JSON.stringify(errors)}` : ''}`);

const bom = JSON.parse(text);
const files = bom.components.filter((c) => c.type === 'file');
const artifacts = readdirSync(dist).filter((n) => n !== 'SHA256SUMS' && n !== basename(bomFile)).sort();
check(JSON.stringify(files.map((c) => c.name)) === JSON.stringify(artifacts),
  'it lists every other artifact of the release once');
for (const file of files) {
  const hash = createHash('sha256').update(readFileSync(join(dist, file.name))).digest('hex');
  check(file.hashes?.length === 1 && file.hashes[0].alg === 'SHA-256' && file.hashes[0].content === hash,
    `${file.name}: its SHA-256 is right`);
  if (file.name.endsWith('-glibc-source.tar')) {
    const source = file.components?.[0];
    check(file.components?.length === 1 && source.name === 'glibc' && source.version === glibc &&
      source.purl === `pkg:deb/debian/glibc@${encodeURIComponent(glibc)}?arch=source&distro=debian-12`,
    `${file.name}: holds the source of glibc ${glibc}`);
    continue;
  }
  check(file.components?.some((c) => c.name === 'charset' && c.licenses?.[0]?.license?.id === 'MIT'),
    `${file.name}: holds charset, under MIT`);
  if (/-linux-.*\.tar\.gz$/.test(file.name)) {
    const libc = file.components.find((c) => c.name === 'glibc');
    check(libc?.version === glibc && libc.licenses?.[0]?.expression === 'LGPL-2.1-or-later' &&
      libc.purl?.startsWith('pkg:deb/debian/libc6-dev@'),
    `${file.name}: holds glibc ${glibc}, LGPL-2.1-or-later, with its Debian package URL`);
  }
  if (/\.(zip|msi)$/.test(file.name)) {
    check(file.components.some((c) => c.name === 'mingw-w64') &&
      file.components.some((c) => c.name === 'gcc-mingw-w64'),
    `${file.name}: holds the MinGW-w64 runtime and GCC's runtime libraries`);
  }
  if (file.name.endsWith('.deb')) {
    const needs = bom.dependencies.find((d) => d.ref === file['bom-ref'])?.dependsOn ?? [];
    const names = needs.map((ref) => bom.components.find((c) => c['bom-ref'] === ref)?.name).sort();
    check(JSON.stringify(names) === JSON.stringify(['libc6', 'libgcc-s1', 'libstdc++6']) &&
      file.components.length === 1,
    `${file.name}: depends on libc6, libgcc-s1 and libstdc++6, and holds only charset`);
  }
}
process.exit(failed ? 1 : 0);
