// Writes pages with the built program and opens each from disk in every
// browser engine, then reads back the document the engine built; and reads
// them in the text browsers w3m and lynx.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { engines } from './engines.mjs';

const program = resolve(process.env.CHARSET_PROGRAM ?? '../../build/native/charset');
const HEX = '0123456789ABCDEF';

// What an HTML parser makes of a numeric character reference: NUL and the
// surrogates become U+FFFD, and 0x80 to 0x9F are read as windows-1252 where
// that code page has a character there.
const WINDOWS_1252 = {
  0x80: 0x20ac, 0x82: 0x201a, 0x83: 0x0192, 0x84: 0x201e, 0x85: 0x2026, 0x86: 0x2020,
  0x87: 0x2021, 0x88: 0x02c6, 0x89: 0x2030, 0x8a: 0x0160, 0x8b: 0x2039, 0x8c: 0x0152,
  0x8e: 0x017d, 0x91: 0x2018, 0x92: 0x2019, 0x93: 0x201c, 0x94: 0x201d, 0x95: 0x2022,
  0x96: 0x2013, 0x97: 0x2014, 0x98: 0x02dc, 0x99: 0x2122, 0x9a: 0x0161, 0x9b: 0x203a,
  0x9c: 0x0153, 0x9e: 0x017e, 0x9f: 0x0178,
};
function shown(n) {
  if (n === 0 || (n >= 0xd800 && n <= 0xdfff)) return 0xfffd;
  return WINDOWS_1252[n] ?? n;
}

const label = (prefix, c, r) => `U${prefix}${HEX[c]}${HEX[r]}`;

// The title and the heading as the golden page of block 04 has them, which
// holds the page's every byte, with this block's prefix.
const golden = readFileSync(new URL('../golden/SET0400-04FF.htm', import.meta.url), 'latin1');
function goldenText(pattern, prefix) {
  return golden.match(pattern)[1].replaceAll('0400-04FF', `${prefix}00-${prefix}FF`);
}
const title = (prefix) => goldenText(/<TITLE>(.*)<\/TITLE>/, prefix);
const heading = (prefix) => goldenText(/<H1[^>]*><U>(.*)<\/U><\/H1>/, prefix);

// The document an engine built from the page of this block.
function checkDocument(doc, prefix) {
  const block = parseInt(prefix, 16);
  assert.equal(doc.title, title(prefix));
  assert.equal(doc.heading, heading(prefix));
  assert.equal(doc.characterSet, 'windows-1252');
  // The HTML 4.0 Transitional doctype without a system identifier puts every
  // engine in quirks mode.
  assert.equal(doc.compatMode, 'BackCompat');
  assert.equal(doc.tables, 1);
  assert.equal(doc.rows.length, 17);
  for (const row of doc.rows) assert.equal(row.length, 17);
  // A cell's text runs to the next tag, so the line end that follows the
  // corner cell, the last header cell and every data cell belongs to it.
  assert.deepEqual(doc.rows[0].map((cell) => cell.text),
    ['\n', ...[...HEX].map((digit) => prefix + digit + (digit === 'F' ? '\n' : ''))]);
  for (let r = 0; r < 16; r++) {
    assert.equal(doc.rows[r + 1][0].text, HEX[r]);
    for (let c = 0; c < 16; c++) {
      const cell = doc.rows[r + 1][c + 1];
      const where = label(prefix, c, r);
      assert.equal(cell.text, `${cell.bold}${where}\n`);
      assert.equal([...cell.bold].length, 1, where);
      assert.equal(cell.bold.codePointAt(0), shown(block * 256 + 16 * c + r), where);
    }
  }
}

// What a text browser's dump must hold, word by word: the heading, the
// column headers, then for each row its digit followed by the row's
// characters and labels in the order that browser lays them out.
function expectedWords(prefix, layout) {
  const block = parseInt(prefix, 16);
  const words = [...heading(prefix).split(' '), ...[...HEX].map((d) => prefix + d)];
  for (let r = 0; r < 16; r++) {
    const cells = [...HEX].map((_, c) => [String.fromCodePoint(block * 256 + 16 * c + r), label(prefix, c, r)]);
    words.push(HEX[r], ...layout(cells));
  }
  return words;
}

const textBrowsers = [
  {
    // For each row, a line of its 16 characters, then a line of their labels.
    name: 'w3m (text)', binary: '/usr/bin/w3m', pkg: 'w3m',
    dump: (file) => ['w3m', ['-dump', '-O', 'UTF-8', '-cols', '400', file]],
    layout: (cells) => [...cells.map(([ch]) => ch), ...cells.map(([, where]) => where)],
  },
  {
    // Each cell's character and its label, in row order.
    name: 'lynx (text)', binary: '/usr/bin/lynx', pkg: 'lynx',
    dump: (file) => ['lynx', ['-dump', '-display_charset=utf-8', '-width=400', file]],
    layout: (cells) => cells.flat(),
  },
];

let dir;
before(() => {
  dir = mkdtempSync(join(tmpdir(), 'charset-browser-'));
});
after(() => rmSync(dir, { recursive: true, force: true }));

// The page of this block, written by the program once per run.
function page(prefix) {
  const file = join(dir, `SET${prefix}00-${prefix}FF.htm`);
  if (!existsSync(file)) execFileSync(program, [prefix], { cwd: dir });
  return file;
}

for (const engine of engines) {
  describe(engine.name, () => {
    let browser;
    before(async () => {
      browser = await engine.start();
    });
    after(async () => browser?.close());

    for (const prefix of ['00', '04', '4E', 'D8', 'FF', '0a']) {
      test(`${engine.name}: block ${prefix} as the engine reads it`, { timeout: 60_000 }, async () => {
        checkDocument(await browser.read(pathToFileURL(page(prefix)).href), prefix);
      });
    }
  });
}

for (const browser of textBrowsers) {
  for (const prefix of ['04', '0a']) {
    test(`${browser.name}: block ${prefix}, every character and label in order`, () => {
      if (!existsSync(browser.binary)) {
        assert.fail(`${browser.binary} is missing: install Debian's ${browser.pkg} (apt-get install ${browser.pkg})`);
      }
      const [command, args] = browser.dump(page(prefix));
      const text = execFileSync(command, args, { encoding: 'utf8', timeout: 30_000 });
      assert.deepEqual(text.split(/\s+/).filter(Boolean), expectedWords(prefix, browser.layout));
    });
  }
}
