// Shoots a page in every browser engine, for the README:
//   node screenshot.mjs PAGE OUT_DIR    (writes OUT_DIR/<n>.png, one per engine)
import { resolve, join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { engines } from './engines.mjs';

const [page, out] = process.argv.slice(2);
for (const [i, engine] of engines.entries()) {
  const browser = await engine.start();
  try {
    await browser.screenshot(pathToFileURL(resolve(page)).href, join(out, `${i}.png`), 760, 780);
    console.log(`${i}.png\t${engine.name}\t${browser.version}`);
  } finally {
    await browser.close();
  }
}
