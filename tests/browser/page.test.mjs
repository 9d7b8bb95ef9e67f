// Writes pages with the built program and opens each from disk in the
// system's headless Chromium, then reads back the document the browser built.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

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

let browser;
let dir;

// Always the system's Chromium, with a fresh profile and nothing that would
// reach for the network.
before(async () => {
  dir = mkdtempSync(join(tmpdir(), 'charset-browser-'));
  browser = await chromium.launchPersistentContext(join(dir, 'profile'), {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: [
      '--headless', '--no-sandbox', '--disable-gpu', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--disable-quic',
    ],
  });
});

after(async () => {
  await browser?.close();
  rmSync(dir, { recursive: true, force: true });
});

for (const prefix of ['00', '04', '4E', 'D8', 'FF', '0a']) {
  test(`block ${prefix} as the browser reads it`, async () => {
    execFileSync(program, [prefix], { cwd: dir });
    const page = await browser.newPage();
    await page.goto(pathToFileURL(join(dir, `SET${prefix}00-${prefix}FF.htm`)).href);
    const doc = await page.evaluate(() => ({
      title: document.title,
      heading: document.querySelector('h1').textContent,
      characterSet: document.characterSet,
      compatMode: document.compatMode,
      tables: document.querySelectorAll('table').length,
      rows: [...document.querySelectorAll('table tr')].map((tr) =>
        [...tr.cells].map((td) => ({
          text: td.textContent,
          bold: td.querySelector('b')?.textContent ?? null,
        }))),
    }));
    await page.close();

    const block = parseInt(prefix, 16);
    assert.equal(doc.title, `UNICODE Charset ${prefix}00-${prefix}FF`);
    assert.equal(doc.heading, `UNICODE Charset ${prefix}00-${prefix}FF`);
    assert.equal(doc.characterSet, 'windows-1252');
    // The HTML 4.0 Transitional doctype without a system identifier puts
    // Chromium in quirks mode (measured).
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
        const n = block * 256 + 16 * c + r;
        const cell = doc.rows[r + 1][c + 1];
        const label = `U${prefix}${HEX[c]}${HEX[r]}`;
        assert.equal(cell.text, `${cell.bold}${label}\n`);
        assert.equal([...cell.bold].length, 1, label);
        assert.equal(cell.bold.codePointAt(0), shown(n), label);
      }
    }
  });
}
