// The browser engines people read the pages in, each driven from Node.js in
// Debian's own build: Chromium (Blink) and Firefox ESR (Gecko) through
// puppeteer-core, WebKitGTK's MiniBrowser (WebKit) through the W3C WebDriver
// protocol of WebKitWebDriver, in a virtual X display of its own, as it has
// no headless mode. Every launch and every wait has a time limit; close()
// ends every process an engine started and removes its profile.
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';

const LIMIT = 30_000;

// What the page's document holds once the engine has parsed it; run inside
// the page.
export function readDocument() {
  return {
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
  };
}

function needs(binary, pkg) {
  if (!existsSync(binary)) {
    throw new Error(`${binary} is missing: install Debian's ${pkg} (apt-get install ${pkg})`);
  }
}

// Resolves with what the promise gives, or fails after the time limit.
function within(ms, what, promise) {
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what}: no answer within ${ms / 1000} s`)), ms);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

// Ends a process started in a group of its own, with all it started.
function end(child) {
  if (child && child.exitCode === null && child.signalCode === null) {
    try {
      process.kill(-child.pid, 'SIGKILL');
    } catch {
      // already gone
    }
  }
}

async function viaPuppeteer(options) {
  const profile = mkdtempSync(join(tmpdir(), 'charset-profile-'));
  let browser;
  try {
    browser = await puppeteer.launch({
      headless: true, timeout: LIMIT, protocolTimeout: LIMIT, userDataDir: profile, ...options,
    });
  } catch (error) {
    rmSync(profile, { recursive: true, force: true });
    throw error;
  }
  return {
    version: await browser.version(),
    async read(url) {
      const page = await browser.newPage();
      try {
        await page.goto(url, { timeout: LIMIT });
        return await page.evaluate(readDocument);
      } finally {
        await page.close();
      }
    },
    async screenshot(url, path, width, height) {
      const page = await browser.newPage();
      await page.setViewport({ width, height });
      await page.goto(url, { timeout: LIMIT });
      await page.screenshot({ path });
      await page.close();
    },
    async close() {
      const child = browser.process();
      await within(LIMIT, 'closing the browser', browser.close()).catch(() => {});
      if (child) end(child);
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

async function chromium() {
  needs('/usr/bin/chromium', 'chromium');
  return viaPuppeteer({
    browser: 'chrome',
    executablePath: '/usr/bin/chromium',
    // Root has no sandbox here; nothing may reach for the network, which
    // this machine does not have.
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--disable-quic', '--hide-scrollbars'],
  });
}

async function firefox() {
  needs('/usr/bin/firefox-esr', 'firefox-esr');
  return viaPuppeteer({ browser: 'firefox', executablePath: '/usr/bin/firefox-esr' });
}

const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

async function webkit() {
  needs('/usr/bin/WebKitWebDriver', 'webkit2gtk-driver');
  needs('/usr/bin/Xvfb', 'xvfb');
  const started = [];
  const stop = () => started.forEach(end);
  try {
    // -displayfd picks a free display and names it once it is ready.
    const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
      { stdio: ['ignore', 'ignore', 'ignore', 'pipe'], detached: true });
    started.push(xvfb);
    const display = await within(LIMIT, 'Xvfb', new Promise((resolve, reject) => {
      xvfb.stdio[3].once('data', (data) => resolve(String(data).trim()));
      xvfb.once('exit', () => reject(new Error('Xvfb ended')));
    }));
    const port = 20000 + Math.floor(Math.random() * 20000);
    const driver = spawn('WebKitWebDriver', [`--port=${port}`],
      { env: { ...process.env, DISPLAY: `:${display}` }, stdio: 'ignore', detached: true });
    started.push(driver);

    const call = async (method, path, body) => {
      const response = await fetch(`http://127.0.0.1:${port}${path}`, {
        method,
        headers: { 'content-type': 'application/json' },
        body: body && JSON.stringify(body),
        signal: AbortSignal.timeout(LIMIT),
      });
      const { value } = await response.json();
      if (!response.ok) throw new Error(`WebKitWebDriver ${path}: ${value?.message}`);
      return value;
    };
    // Asked until it answers or the time is up; the loop itself ends then,
    // so a driver that never answers cannot keep Node.js alive.
    const deadline = Date.now() + LIMIT;
    for (;;) {
      try {
        await call('GET', '/status');
        break;
      } catch (error) {
        if (Date.now() > deadline) {
          throw new Error(`WebKitWebDriver: no answer within ${LIMIT / 1000} s (${error.message})`);
        }
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
    }
    const session = await call('POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: MINIBROWSER, args: ['--automation'] } } },
    });
    const at = `/session/${session.sessionId}`;
    const run = (script) => call('POST', `${at}/execute/sync`, { script, args: [] });
    return {
      version: `MiniBrowser ${session.capabilities.browserVersion}`,
      async read(url) {
        await call('POST', `${at}/url`, { url });
        return run(`return (${readDocument})();`);
      },
      async screenshot(url, path, width, height) {
        await call('POST', `${at}/window/rect`, { width, height });
        await call('POST', `${at}/url`, { url });
        // The first frame after a load can come out blank: wait for two.
        await call('POST', `${at}/execute/async`, {
          script: 'requestAnimationFrame(() => requestAnimationFrame(arguments[0]));', args: [],
        });
        const png = await call('GET', `${at}/screenshot`);
        writeFileSync(path, Buffer.from(png, 'base64'));
      },
      async close() {
        await call('DELETE', at).catch(() => {});
        stop();
      },
    };
  } catch (error) {
    stop();
    throw error;
  }
}

export const engines = [
  { name: 'Chromium (Blink)', start: chromium },
  { name: 'Firefox ESR (Gecko)', start: firefox },
  { name: 'WebKitGTK MiniBrowser (WebKit)', start: webkit },
];
