// The page on the windows people have, under zoom, with keys an engine
// leaves unnamed, and with its files missing, cut short or corrupted; the
// first load's weight. Written against the same small helpers as
// page_test.mjs (copied here), in headless chromium.
//   node --test web/tests/page_more_test.mjs   (GUESS_WEB_SITE: the built site folder;
//   GUESS_WEB_SHOTS: a folder for the screenshots, else none are kept)
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';

import { Browser } from './cdp.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const SITE = process.env.GUESS_WEB_SITE || join(here, '../../build-web/site');
const SHOTS = process.env.GUESS_WEB_SHOTS || '';
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function freePort() {
  for (;;) {
    const port = 19000 + Math.floor(Math.random() * 1000);
    const ok = await new Promise((resolve) => {
      const s = createServer().once('error', () => resolve(false)).listen(port, '127.0.0.1', () => s.close(() => resolve(true)));
    });
    if (ok) return port;
  }
}

let server, browser, base;
const page = (expr) => browser.eval(expr);

before(async () => {
  const port = await freePort();
  server = spawn('python3', ['-m', 'http.server', String(port), '--bind', '127.0.0.1', '--directory', SITE], { stdio: 'ignore' });
  base = `http://127.0.0.1:${port}`;
  for (let i = 0; ; ++i) {
    try {
      if ((await fetch(`${base}/index.html`)).ok) break;
    } catch (e) {
      if (i > 100) throw e;
    }
    await sleep(50);
  }
  browser = await Browser.launch();
  await window(1280, 900);
  await browser.send('Network.enable');
  await browser.send('Network.setBypassServiceWorker', { bypass: true });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.kill();
});

// A window of width x height CSS px at a zoom of dpr (the device pixels are those times dpr).
const window = (width, height, dpr = 1) =>
  browser.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: dpr, mobile: false });

const CODES = { Enter: 13, Backspace: 8, Tab: 9, Escape: 27 };
async function press(key, { shift = false, ctrl = false, alt = false, code } = {}) {
  const modifiers = (alt ? 1 : 0) | (ctrl ? 2 : 0) | (shift ? 8 : 0);
  const single = Array.from(key).length === 1;
  const text = key === 'Enter' ? '\r' : single && !ctrl && !alt ? key : undefined;
  const vk = CODES[key] ?? (single ? key.toUpperCase().charCodeAt(0) : 0);
  await browser.send('Input.dispatchKeyEvent', { type: text ? 'keyDown' : 'rawKeyDown', key, code, modifiers,
                                                 windowsVirtualKeyCode: vk, text, unmodifiedText: text });
  await browser.send('Input.dispatchKeyEvent', { type: 'keyUp', key, code, modifiers, windowsVirtualKeyCode: vk });
}
const type = async (text) => { for (const ch of text) await press(ch); };

// Polls the page until ok(rows, page state) holds; fails with the screen on timeout.
async function waitFor(what, ok, timeout = 10000) {
  const end = Date.now() + timeout;
  for (;;) {
    const s = await page("window.guessPage && guessPage.rows ? { rows: guessPage.rows(), state: guessPage.state, " +
                         "status: document.getElementById('status').textContent } : null").catch(() => null) ||
      { rows: [], state: 'between pages', status: '' };
    if (s.rows.length && (await ok(s.rows, s))) return s;
    if (Date.now() > end) assert.fail(`timed out waiting for ${what}; (${s.state}, "${s.status}"):\n${s.rows.join('\n')}`);
    await sleep(20);
  }
}
const status = () => page("document.getElementById('status').textContent");

// The screen's box, the window and what scrolls, once the layout has settled (the same twice, a frame apart).
async function geometry() {
  const read = () => page(`new Promise((resolve) => requestAnimationFrame(() => {
    const r = document.getElementById('screen').getBoundingClientRect(), h = document.querySelector('header').getBoundingClientRect();
    resolve({ x: r.x, y: r.y, width: r.width, height: r.height, headerBottom: h.bottom, vw: innerWidth, vh: innerHeight,
              sw: document.documentElement.scrollWidth, sh: document.documentElement.scrollHeight, dpr: devicePixelRatio,
              smooth: document.getElementById('screen').classList.contains('smooth') });
  }))`);
  let last = await read();
  for (let i = 0; i < 50; ++i) {
    const now = await read();
    if (JSON.stringify(now) === JSON.stringify(last)) return now;
    last = now;
  }
  return last;
}

async function shot(name, clip) {
  if (!SHOTS) return;
  const { data } = await browser.send('Page.captureScreenshot', { format: 'png', ...(clip ? { clip: { ...clip, scale: 1 } } : {}) });
  writeFileSync(join(SHOTS, name), Buffer.from(data, 'base64'));
}

describe('every window', () => {
  after(() => window(1280, 900));
  const WINDOWS = [[1024, 600], [1280, 720], [1366, 768], [1280, 800], [1440, 900], [1536, 864], [1920, 1080]];
  for (const [width, height] of WINDOWS) {
    test(`${width} x ${height}: the whole screen and the header in view at open, nothing scrolls`, async () => {
      await window(width, height);
      await browser.goto(`${base}/index.html?program=c`);
      await waitFor('the menu prompt', (r) => r[11] === '-');
      await press('t', { ctrl: true });  // the function-key line on row 25
      await waitFor('the key line', (r) => r[24] !== '');
      const g = await geometry();
      console.log(`figure: window ${width} x ${height}: screen at ${g.x.toFixed(1)},${g.y.toFixed(1)} ` +
                  `${g.width.toFixed(1)} x ${g.height.toFixed(1)}, header bottom ${g.headerBottom.toFixed(1)}, ` +
                  `document ${g.sw} x ${g.sh}`);
      assert.ok(g.x >= 0 && g.x + g.width <= g.vw + 0.5, `across: ${JSON.stringify(g)}`);
      assert.ok(g.y >= g.headerBottom - 0.5 && g.y + g.height <= g.vh + 0.5, `down: ${JSON.stringify(g)}`);
      assert.ok(g.sw <= g.vw && g.sh <= g.vh, `nothing to scroll: ${JSON.stringify(g)}`);
      // A whole number of device pixels per PC pixel where that fills 70 % of the space, else all of it.
      assert.ok(g.width >= 0.7 * Math.min(g.vw, (g.vh - g.headerBottom) * 1.8), `the screen takes the space: ${JSON.stringify(g)}`);
      if (width === 1280 && height === 720) await shot('window-1280x720-row25.png');
    });
  }

  test('small and large windows: the screen whole and in view, the header readable', async () => {
    for (const [width, height] of [[320, 480], [500, 380], [800, 520], [2560, 1440], [3840, 2160]]) {
      await window(width, height);
      await browser.goto(`${base}/index.html?program=b`);
      await waitFor('the menu prompt', (r) => r[17] === '-');
      const g = await geometry();
      const font = await page("parseFloat(getComputedStyle(document.querySelector('header')).fontSize)");
      console.log(`figure: window ${width} x ${height}: screen ${g.width.toFixed(1)} x ${g.height.toFixed(1)}, header text ${font} px`);
      assert.ok(g.x >= 0 && g.x + g.width <= g.vw + 0.5 && g.y >= g.headerBottom - 0.5 && g.y + g.height <= g.vh + 0.5,
        `in view: ${JSON.stringify(g)}`);
      assert.ok(g.sw <= g.vw && g.sh <= g.vh, `nothing scrolls: ${JSON.stringify(g)}`);
      assert.ok(font >= 10 && font <= Math.max(11, 0.025 * height), `header text ${font} px`);
    }
  });

  test('the layout follows the space: a header grown by a long message leaves the screen in view', async () => {
    await window(1280, 720);
    await browser.goto(`${base}/index.html?program=b`);
    await waitFor('the menu prompt', (r) => r[17] === '-');
    const before = await geometry();
    // No resize of the window: only the header's height changes.
    await page("document.getElementById('status').textContent = 'A long message. '.repeat(40)");
    const g = await geometry();
    assert.ok(g.headerBottom > before.headerBottom + 10, 'the header grew');
    assert.ok(g.y >= g.headerBottom - 0.5 && g.y + g.height <= g.vh + 0.5 && g.height < before.height,
      `the screen under it, smaller: ${JSON.stringify(g)}`);
  });

  for (const [W, H] of [[1280, 720], [1920, 1080], [3840, 2160], [1024, 600]])
  test(`zoom from 50 % to 300 % in ${W} x ${H} device pixels: the screen never has fewer of them, none smoothed`, async () => {
    // A zoom of z makes the window's CSS pixels z times larger.
    let last = 0;
    for (const z of [0.5, 0.67, 0.8, 0.9, 1, 1.1, 1.25, 1.5, 1.75, 2, 2.5, 3]) {
      await window(Math.round(W / z), Math.round(H / z), z);
      if (z === 0.5) {
        await browser.goto(`${base}/index.html?program=b`);
        await waitFor('the menu prompt', (r) => r[17] === '-');
      }
      const g = await geometry();
      const device = Math.round(g.width * g.dpr);
      console.log(`figure: ${W} x ${H} at zoom ${Math.round(z * 100)} %: the screen ${device} x ${Math.round(g.height * g.dpr)} device px`);
      // The window given here is a whole number of CSS px, so its device width differs from W by up to 1.
      assert.ok(device >= last - 1, `at ${z * 100} %: ${device} device px wide, before ${last}`);
      assert.equal(g.smooth, false, `at ${z * 100} %: not smoothed`);
      assert.ok(g.sh <= g.vh && g.sw <= g.vw, `at ${z * 100} %: nothing scrolls`);
      last = device;
      if (z === 2 && W === 1280) await shot('zoom-200.png');
    }
  });
});

describe('keys', () => {
  test("a key the engine leaves unnamed is taken by its place: WebKit's Shift+Tab reaches the game", async () => {
    await browser.goto(`${base}/index.html?program=b`);
    await waitFor('the menu prompt', (r) => r[17] === '-');
    await page("window.seen = []; window.addEventListener('keydown', (e) => seen.push(e.defaultPrevented))");
    const beeps = await page('guessPage.beeps');
    await press('Unidentified', { shift: true, code: 'Tab' });  // the line editor beeps on Shift+Tab
    await waitFor('the beep', async () => (await page('guessPage.beeps')) === beeps + 1);
    assert.deepEqual(await page('seen'), [true], 'cancelled: the focus stays');
    // A soft keyboard's unnamed key (no place) stays the text field's.
    await press('Unidentified');
    assert.deepEqual(await page('seen'), [true, false]);
  });

  test('Ctrl+H, Ctrl+I and Ctrl+M are Backspace, Tab and Enter; Ctrl+A types its glyph, Ctrl+G beeps', async () => {
    await browser.goto(`${base}/index.html?program=b`);
    await waitFor('the menu prompt', (r) => r[17] === '-');
    await type('x2');
    await press('h', { ctrl: true });
    await waitFor('Backspace', (r) => r[17] === '-x');
    await press('i', { ctrl: true });
    await type('y');
    await waitFor('Tab', (r) => r[17] === '-x       y');
    await press('a', { ctrl: true });
    await waitFor('the glyph of 1', (r) => r[17] === '-x       y☺');
    const beeps = await page('guessPage.beeps');
    await press('g', { ctrl: true });
    await waitFor('the beep', async () => (await page('guessPage.beeps')) === beeps + 1);
    await press('Escape');
    await type('1');
    await press('m', { ctrl: true });
    await waitFor('the guess prompt after Ctrl+M', (r) => r[0] === 'Ge ett tal (1-100):');
  });
});

// Each request for `file` answered as `how` says: missing (404), cut short (half) or corrupted (one byte changed).
async function spoiled(file, how, body) {
  await browser.send('Fetch.enable', { patterns: [{ urlPattern: `*/${file}*` }] });
  const real = readFileSync(join(SITE, file));
  const l = (m) => {
    if (m.method !== 'Fetch.requestPaused') return;
    const id = m.params.requestId;
    if (how === 'missing') {
      browser.send('Fetch.fulfillRequest', { requestId: id, responseCode: 404, body: Buffer.from('not found').toString('base64') });
      return;
    }
    const bytes = Buffer.from(how === 'cut short' ? real.subarray(0, real.length >> 1) : real);
    if (how === 'corrupted') bytes[bytes.length >> 1] ^= 0x20;
    browser.send('Fetch.fulfillRequest', { requestId: id, responseCode: 200, body: bytes.toString('base64') });
  };
  browser.listeners.push(l);
  try {
    await body();
  } finally {
    browser.listeners.splice(browser.listeners.indexOf(l), 1);
    await browser.send('Fetch.disable');
  }
}

describe('failures said in words', () => {
  for (const file of ['guess.wasm', 'guess.js']) {
    for (const how of ['missing', 'cut short', 'corrupted']) {
      test(`${file} ${how}: a message naming it within 10 s, and the program plays once the file is whole`, async () => {
        await spoiled(file, how, async () => {
          await browser.goto(`${base}/index.html`);
          const t0 = Date.now();
          await page("document.querySelector('#chooser [data-program=\"a\"]').click()");
          const s = await waitFor('the message', (r, s) => s.state === 'choosing' && s.status.includes('could not be loaded'));
          assert.ok(Date.now() - t0 < 10000);
          assert.match(s.status, new RegExp(`GUESS_A could not be loaded: ${file.replace('.', '\\.')}`));
          console.log(`figure: ${file} ${how}: "${s.status}" after ${Date.now() - t0} ms`);
          if (file === 'guess.wasm' && how === 'missing') await shot('missing-file.png');
          // Another program asked for meanwhile: the same words, not a stuck "Loading…".
          await page("document.querySelector('#chooser [data-program=\"c\"]').click()");
          await waitFor('the message again', (r, s) => s.state === 'choosing' && /GUESS_C could not be loaded/.test(s.status));
        });
        await page("document.querySelector('#chooser [data-program=\"b\"]').click()");
        await waitFor('guess_b', (r, s) => s.state === 'running' && r[17] === '-');
      });
    }
  }

  for (const how of ['missing', 'cut short', 'corrupted']) {
    test(`LOGO.BMP ${how}: named, and guess_a plays on to its own message for a missing picture`, async () => {
      await spoiled('LOGO.BMP', how, async () => {
        await browser.goto(`${base}/index.html?program=a`);
        const s = await waitFor('the message', (r, s) => s.state === 'running' && s.status.includes('LOGO.BMP'));
        assert.match(s.status, /LOGO\.BMP .*the program goes on without its logo/);
        await type('3');
        await press('Enter');
        await waitFor('the farewell', (r) => r.some((l) => l.trim() === 'Kiitos:'));
        await type('k');
        const end = await waitFor('the end', (r, s) => s.state === 'ended');
        assert.ok(end.rows[5].startsWith('Kuvatiedostoa ei löydy.'), end.rows.join('\n'));
      });
    });
  }

  for (const [file, words] of [['editions.js', /editions\.js.*did not arrive whole/], ['style.css', /style\.css.*did not arrive whole/],
                               ['keys.js', /keys\.js did not arrive whole/], ['files.js', /files\.js did not arrive whole/]]) {
    for (const how of ['missing', 'cut short']) {
      test(`the page's ${file} ${how}: a message naming it within 10 s`, async () => {
        await spoiled(file, how, async () => {
          const t0 = Date.now();
          await browser.goto(`${base}/index.html`);
          for (;;) {
            const said = await status();
            if (words.test(said)) break;
            assert.ok(Date.now() - t0 < 10000, `no message in 10 s: "${said}"`);
            await sleep(50);
          }
          console.log(`figure: ${file} ${how}: "${await status()}" after ${Date.now() - t0} ms`);
        });
      });
    }
  }
});

test('figures: the first load of guess_a (the files fetched until its first screen, gzip -9) and the whole site', async () => {
  await window(1280, 720);
  await browser.send('Network.setCacheDisabled', { cacheDisabled: true });
  const totals = [];
  for (let run = 1; run <= 3; ++run) {
    await browser.goto(`${base}/index.html?program=a`);
    await waitFor('the first screen', (r) => r[0] !== '');
    await sleep(300);
    const f = await page(`(() => {
      const first = guessPage.firstScreenMs;
      const entries = [performance.getEntriesByType('navigation')[0], ...performance.getEntriesByType('resource')];
      return { first, urls: entries.filter((e) => e.startTime < first).map((e) => e.name) };
    })()`);
    const files = f.urls.map((u) => new URL(u).pathname.slice(1) || 'index.html');
    const gz = files.map((p) => gzipSync(readFileSync(join(SITE, p)), { level: 9 }).length);
    const total = gz.reduce((a, b) => a + b, 0);
    totals.push(total);
    console.log(`figure: run ${run}: guess_a's first screen after ${f.first.toFixed(0)} ms; ${files.length} files before it, ` +
                `gzip -9 ${total} bytes: ${files.map((p, i) => `${p} ${gz[i]}`).join(', ')}`);
    assert.ok(!files.includes('LOGO.BMP'), 'the logo comes after the first screen');
  }
  await browser.send('Network.setCacheDisabled', { cacheDisabled: false });
  const site = readdirSync(SITE).reduce((n, f) => n + statSync(join(SITE, f)).size, 0);
  console.log(`figure: the whole site ${site} bytes raw`);
  assert.ok(Math.max(...totals) <= 95000, `first load ${Math.max(...totals)} bytes`);
  assert.ok(site <= 450000, `site ${site} bytes`);
});
