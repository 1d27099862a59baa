// The page on the windows people have, under zoom, with keys an engine
// leaves unnamed, and with its files missing, cut short or corrupted; the
// first load's weight. On the helpers of session.mjs, in the engine under
// test (GUESS_WEB_ENGINE).
//   node --test web/tests/page_more_test.mjs   (GUESS_WEB_SITE: the built site folder;
//   GUESS_WEB_SHOTS: a folder for the screenshots, else none are kept)
import assert from 'node:assert/strict';
import { mkdirSync, readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, describe, test } from 'node:test';
import { gzipSync } from 'node:zlib';

import { encodePng } from '../tools/png.mjs';
import { base, edition, ENGINE, engine, heal, needs, page, present, press, SITE, sleep, type, VIEW } from './session.mjs';

const SHOTS = process.env.GUESS_WEB_SHOTS || '';
const B = edition('b'), C = edition('c'), A = edition('a');

// A window of width x height CSS px at a zoom of dpr (the device pixels are those times dpr):
// emulated where the engine can, else the browser's own nearest zoom level.
async function window(width, height, dpr = 1) {
  if (ENGINE !== 'webkit') return engine.setView({ width: Math.round(width), height: Math.round(height), dpr });
  if (engine.zoomFactor !== 1 || engine.view.width !== Math.round(width * dpr) || engine.view.height !== Math.round(height * dpr))
    await engine.setView({ width: Math.round(width * dpr), height: Math.round(height * dpr) });
  return dpr === 1 ? 1 : engine.zoom(dpr);
}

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

async function shot(name) {
  if (!SHOTS) return;
  mkdirSync(SHOTS, { recursive: true });
  const vw = await page('innerWidth'), vh = await page('innerHeight');
  writeFileSync(join(SHOTS, `${ENGINE}-${name}`), encodePng(await engine.shot({ x: 0, y: 0, width: vw, height: vh })));
}

describe('every window', () => {
  after(() => window(VIEW.width, VIEW.height));
  const WINDOWS = [[1024, 600], [1280, 720], [1366, 768], [1280, 800], [1440, 900], [1536, 864], [1920, 1080]];
  for (const [width, height] of WINDOWS) {
    const name = `${width} x ${height}: the whole screen and the header in view at open, nothing scrolls`;
    test(name, needs(name), async () => {
      await window(width, height);
      await engine.goto(`${base}/index.html?program=c`);
      await waitFor('the menu prompt', (r) => r[C.promptRow - 1] === '-');
      await press('t', { ctrl: true });  // the function-key line on row 25
      await waitFor('the key line', (r) => r[24] !== '');
      const g = await geometry();
      console.log(`figure: ${ENGINE} window ${width} x ${height}: screen at ${g.x.toFixed(1)},${g.y.toFixed(1)} ` +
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

  const sizes = 'small and large windows: the screen whole and in view, the header readable';
  test(sizes, needs(sizes), async () => {
    for (const [width, height] of [[320, 480], [500, 380], [800, 520], [2560, 1440], [3840, 2160]]) {
      await window(width, height);
      await engine.goto(`${base}/index.html?program=b`);
      await waitFor('the menu prompt', (r) => r[B.promptRow - 1] === '-');
      const g = await geometry();
      const font = await page("parseFloat(getComputedStyle(document.querySelector('header')).fontSize)");
      console.log(`figure: ${ENGINE} window ${width} x ${height}: screen ${g.width.toFixed(1)} x ${g.height.toFixed(1)}, header text ${font} px`);
      assert.ok(g.x >= 0 && g.x + g.width <= g.vw + 0.5 && g.y >= g.headerBottom - 0.5 && g.y + g.height <= g.vh + 0.5,
        `in view: ${JSON.stringify(g)}`);
      assert.ok(g.sw <= g.vw && g.sh <= g.vh, `nothing scrolls: ${JSON.stringify(g)}`);
      assert.ok(font >= 10 && font <= Math.max(11, 0.025 * height), `header text ${font} px`);
    }
  });

  const grown = 'the layout follows the space: a header grown by a long message leaves the screen in view';
  test(grown, needs(grown), async () => {
    await window(1280, 720);
    await engine.goto(`${base}/index.html?program=b`);
    await waitFor('the menu prompt', (r) => r[B.promptRow - 1] === '-');
    const before = await geometry();
    // No resize of the window: only the header's height changes.
    await page("document.getElementById('status').textContent = 'A long message. '.repeat(40)");
    const g = await geometry();
    assert.ok(g.headerBottom > before.headerBottom + 10, 'the header grew');
    assert.ok(g.y >= g.headerBottom - 0.5 && g.y + g.height <= g.vh + 0.5 && g.height < before.height,
      `the screen under it, smaller: ${JSON.stringify(g)}`);
  });

  const zoomed = 'zoom from 50 % to 300 %: the screen never has fewer device pixels, none smoothed';
  test(zoomed, needs(zoomed), async () => {
    // A window of 1280 x 720 device pixels; a zoom of z makes its CSS pixels z times larger.
    let last = 0;
    const steps = ENGINE === 'webkit' ? engine.zoomSteps() : [0.5, 0.67, 0.8, 0.9, 1, 1.1, 1.25, 1.5, 1.75, 2, 2.5, 3];
    try {
      for (const want of steps) {
        const z = await window(1280 / want, 720 / want, want) || want;
        if (want === steps[0]) {
          await engine.goto(`${base}/index.html?program=b`);
          await waitFor('the menu prompt', (r) => r[B.promptRow - 1] === '-');
        }
        const g = await geometry();
        // Device pixels per CSS pixel: what the engine says, or its zoom where it says 1 regardless.
        const perCss = ENGINE === 'webkit' ? z : g.dpr;
        const device = Math.round(g.width * perCss);
        console.log(`figure: ${ENGINE} zoom ${Math.round(z * 100)} %: the screen ${device} x ${Math.round(g.height * perCss)} device px`);
        // The window given here is a whole number of CSS px, so its device width differs from 1280 by up to 1.
        assert.ok(device >= last - 1, `at ${Math.round(z * 100)} %: ${device} device px wide, before ${last}`);
        assert.equal(g.smooth, false, `at ${Math.round(z * 100)} %: not smoothed`);
        // (At a zoom whose view is a fraction of a CSS pixel, 1280 / 1.2, WebKit rounds innerWidth down and
        // scrollWidth up: one pixel is that rounding, not a scroll.)
        assert.ok(g.sh <= g.vh + 1 && g.sw <= g.vw + 1, `at ${Math.round(z * 100)} %: nothing scrolls (${g.sw} x ${g.sh} in ${g.vw} x ${g.vh})`);
        last = device;
        if (Math.abs(z - 2) < 0.1) await shot('zoom-200.png');
      }
    } finally {
      if (ENGINE === 'webkit') await engine.zoom(1);
    }
  });
});

describe('keys', () => {
  // (Where no client can send a key of no name with its place, WebKitGTK's own Shift+Tab, as a
  // real X keyboard types it, is page_window_test.mjs's.)
  const unnamed = "a key the engine leaves unnamed is taken by its place: WebKit's Shift+Tab reaches the game";
  test(unnamed, needs(unnamed, ['devtools'], 'a key of no name with its place'), async () => {
    await engine.goto(`${base}/index.html?program=b`);
    await waitFor('the menu prompt', (r) => r[B.promptRow - 1] === '-');
    await page("window.seen = []; window.addEventListener('keydown', (e) => seen.push(e.defaultPrevented))");
    const beeps = await page('guessPage.beeps');
    const key = async (k, shift, code) => {
      for (const t of ['rawKeyDown', 'keyUp']) await engine.send('Input.dispatchKeyEvent', { type: t, key: k, code, modifiers: shift ? 8 : 0 });
    };
    await key('Unidentified', true, 'Tab');  // the line editor beeps on Shift+Tab
    await waitFor('the beep', async () => (await page('guessPage.beeps')) === beeps + 1);
    assert.deepEqual(await page('seen'), [true], 'cancelled: the focus stays');
    // A soft keyboard's unnamed key (no place) stays the text field's.
    await key('Unidentified', false);
    assert.deepEqual(await page('seen'), [true, false]);
  });

  const ctrl = 'Ctrl+H, Ctrl+I and Ctrl+M are Backspace, Tab and Enter; Ctrl+A types its glyph, Ctrl+G beeps';
  test(ctrl, needs(ctrl), async () => {
    await engine.goto(`${base}/index.html?program=b`);
    const prompt = B.promptRow - 1;
    await waitFor('the menu prompt', (r) => r[prompt] === '-');
    await type('x2');
    await press('h', { ctrl: true });
    await waitFor('Backspace', (r) => r[prompt] === '-x');
    await press('i', { ctrl: true });
    await type('y');
    await waitFor('Tab', (r) => r[prompt] === '-x       y');
    await press('a', { ctrl: true });
    await waitFor('the glyph of 1', (r) => r[prompt] === '-x       y☺');
    const beeps = await page('guessPage.beeps');
    await press('g', { ctrl: true });
    await waitFor('the beep', async () => (await page('guessPage.beeps')) === beeps + 1);
    await press('Escape');
    await type('1');
    await press('m', { ctrl: true });
    await waitFor('the guess prompt after Ctrl+M', (r) => r[0] === B.guessPrompt);
  });
});

// The page served with `file` broken as `how` says, by the test server (session.mjs):
// missing (404), cut short (half) or corrupted (a run of bytes changed).
const FAULT = { missing: 'missing', 'cut short': 'truncated', corrupted: 'corrupt' };
const spoiled = (file, how) => `${base}/broken/${FAULT[how]}/${file}`;
async function choose(program) {
  await present(`#chooser [data-program="${program}"]`);
  await page(`document.querySelector('#chooser [data-program="${program}"]').click()`);
}

describe('failures said in words', () => {
  for (const file of ['guess.wasm', 'guess.js']) {
    for (const how of ['missing', 'cut short', 'corrupted']) {
      const name = `${file} ${how}: a message naming it within 10 s, and the program plays once the file is whole`;
      test(name, needs(name), async () => {
        await engine.goto(`${spoiled(file, how)}/index.html`);
        const t0 = Date.now();
        await choose('a');
        const s = await waitFor('the message', (r, s) => s.state === 'choosing' && s.status.includes('could not be loaded'));
        assert.ok(Date.now() - t0 < 10000);
        assert.match(s.status, new RegExp(`GUESS_A could not be loaded: ${file.replace('.', '\\.')}`));
        console.log(`figure: ${ENGINE} ${file} ${how}: "${s.status}" after ${Date.now() - t0} ms`);
        if (file === 'guess.wasm' && how === 'missing') await shot('missing-file.png');
        // Another program asked for meanwhile: the same words, not a stuck "Loading…".
        await choose('c');
        await waitFor('the message again', (r, s) => s.state === 'choosing' && /GUESS_C could not be loaded/.test(s.status));
        // The file whole again, on the same page: the program plays.
        heal(FAULT[how], file);
        await choose('b');
        await waitFor('guess_b', (r, s) => s.state === 'running' && r[B.promptRow - 1] === '-');
      });
    }
  }

  for (const how of ['missing', 'cut short', 'corrupted']) {
    const name = `LOGO.BMP ${how}: named, and guess_a plays on to its own message for a missing picture`;
    test(name, needs(name), async () => {
      await engine.goto(`${spoiled('LOGO.BMP', how)}/index.html?program=a`);
      const s = await waitFor('the message', (r, s) => s.state === 'running' && s.status.includes('LOGO.BMP'));
      assert.match(s.status, /LOGO\.BMP .*the program goes on without its logo/);
      await type('3');
      await press('Enter');
      await waitFor('the farewell', (r) => r[3] === A.farewellRow4);
      await type('k');
      const end = await waitFor('the end', (r, s) => s.state === 'ended');
      assert.ok(end.rows[5].startsWith(A.logoNotFound), end.rows.join('\n'));
    });
  }

  for (const [file, words] of [['editions.js', /editions\.js.*did not arrive whole/], ['style.css', /style\.css.*did not arrive whole/],
                               ['keys.js', /keys\.js did not arrive whole/], ['files.js', /files\.js did not arrive whole/]]) {
    for (const how of ['missing', 'cut short']) {
      const name = `the page's ${file} ${how}: a message naming it within 10 s`;
      test(name, needs(name), async () => {
        const t0 = Date.now();
        await engine.goto(`${spoiled(file, how)}/index.html`);
        for (;;) {
          const said = await status();
          if (words.test(said)) break;
          assert.ok(Date.now() - t0 < 10000, `no message in 10 s: "${said}"`);
          await sleep(50);
        }
        console.log(`figure: ${ENGINE} ${file} ${how}: "${await status()}" after ${Date.now() - t0} ms`);
      });
    }
  }
});

// (The test server sends every file with no-store: each load fetches all it needs.)
const figures = 'figures: the first load of guess_a (the files fetched until its first screen, gzip -9) and the whole site';
test(figures, needs(figures), async () => {
  await window(1280, 720);
  const totals = [];
  for (let run = 1; run <= 3; ++run) {
    await engine.goto(`${base}/index.html?program=a`);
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
    console.log(`figure: ${ENGINE} run ${run}: guess_a's first screen after ${f.first.toFixed(0)} ms; ${files.length} files before it, ` +
                `gzip -9 ${total} bytes: ${files.map((p, i) => `${p} ${gz[i]}`).join(', ')}`);
    assert.ok(!files.includes('LOGO.BMP'), 'the logo comes after the first screen');
  }
  const site = readdirSync(SITE).reduce((n, f) => n + statSync(join(SITE, f)).size, 0);
  console.log(`figure: the whole site ${site} bytes raw`);
  assert.ok(Math.max(...totals) <= 95000, `first load ${Math.max(...totals)} bytes`);
  assert.ok(site <= 450000, `site ${site} bytes`);
});
