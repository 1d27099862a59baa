// The page on the windows people have, at the zooms they use, with keys as
// a real keyboard sends them, and with any of its files broken, in the
// engine under test (GUESS_WEB_ENGINE).
//   node --test web/tests/page_window_test.mjs   (GUESS_WEB_SITE: the built site folder)
// GUESS_WEB_SHOTS=<folder> keeps the screenshots at 200 % zoom there.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import { dirname, join, relative } from 'node:path';
import { describe, test } from 'node:test';

import { encodePng } from '../tools/png.mjs';
import {
  base, click, desktop, EDITIONS, ENGINE, engine, LOGO, LOGO_EDITION, needs, page, PLAIN, press, settled, SITE, sleep, TEXT_COLOURS,
  waitFor,
} from './session.mjs';

const P = PLAIN;
const shots = process.env.GUESS_WEB_SHOTS;

// Where the screen's box is against the page's view, and whether anything scrolls.
const placement = () => page(`(() => { const b = document.getElementById('screen').getBoundingClientRect();
  const d = document.documentElement;
  return { x: b.x, y: b.y, right: b.right, bottom: b.bottom, width: b.width, height: b.height,
           vw: d.clientWidth, vh: d.clientHeight, sw: d.scrollWidth, sh: d.scrollHeight, sx: scrollX, sy: scrollY }; })()`);

function expectInView(f, what) {
  assert.ok(f.x >= -0.5 && f.y >= -0.5 && f.right <= f.vw + 0.5 && f.bottom <= f.vh + 0.5,
    `${what}: the screen ${f.width} x ${f.height} at (${f.x}, ${f.y}) is not all in the ${f.vw} x ${f.vh} view`);
  assert.ok(f.sw <= f.vw && f.sh <= f.vh && f.sx === 0 && f.sy === 0,
    `${what}: the page scrolls: ${f.sw} x ${f.sh} in a ${f.vw} x ${f.vh} view`);
}

// The common desktop and laptop windows (the page's part of them, CSS pixels).
const WINDOWS = [[1024, 600], [1280, 720], [1366, 768], [1280, 800], [1440, 900], [1536, 864], [1920, 1080]];

describe('every common window', () => {
  for (const [width, height] of WINDOWS) {
    const name = `${width} x ${height}: the whole screen in view when the page opens and with row 25 shown, no scrolling`;
    test(name, needs(name), async () => {
      await engine.setView({ width, height });
      await engine.goto(`${base}/index.html?program=${P.program}`);
      await waitFor('the menu prompt', (r) => r[P.promptRow - 1] === '-');
      await settled();
      const opened = await placement();
      console.log(`window ${ENGINE} ${width} x ${height}: the screen ${opened.width.toFixed(1)} x ${opened.height.toFixed(1)} ` +
        `at (${opened.x.toFixed(1)}, ${opened.y.toFixed(1)}), the page ${opened.sw} x ${opened.sh} in a ${opened.vw} x ${opened.vh} view, ` +
        `first screen ${(await page('guessPage.firstScreenMs')).toFixed(0)} ms`);
      expectInView(opened, 'when the page opens');
      // The function-key line on row 25, the screen's last.
      await press('t', { ctrl: true });
      await waitFor('the key line', (r) => r[24] !== '');
      await settled();
      expectInView(await placement(), 'with row 25 shown');
      await press('t', { ctrl: true });
      await desktop();
    });
  }
});

// Pixels of a shot that are none of the text mode's colours: what smoothing makes.
function offPalette(shot) {
  const palette = new Set(TEXT_COLOURS);
  let bad = 0;
  for (let i = 0; i < shot.pixels.length; i += 4) {
    if (!palette.has((shot.pixels[i] << 16) | (shot.pixels[i + 1] << 8) | shot.pixels[i + 2])) ++bad;
  }
  return bad;
}

const nearest = (list, v) => list.reduce((a, b) => (Math.abs(b - v) < Math.abs(a - v) ? b : a));

const zoomName = 'zoom from 50 % to 300 %: the screen\'s device pixels never fewer as the zoom grows, none smoothed';
test(zoomName, needs(zoomName), async () => {
  // A 1280 x 720 window: its device pixels stay while the zoom changes its CSS pixels.
  await engine.setView({ width: 1280, height: 720 });
  await engine.goto(`${base}/index.html?program=${P.program}`);
  await waitFor('the menu prompt', (r) => r[P.promptRow - 1] === '-');
  const seen = [];
  try {
    for (const want of engine.zoomSteps()) {
      const z = await engine.zoom(want);
      await settled();
      const f = await placement();
      const dpr = await page('devicePixelRatio');
      // Device pixels per CSS pixel: what the engine says, or its zoom where it says 1 regardless.
      const perCss = ENGINE === 'webkit' ? z : dpr;
      // The shot of the box's part in view (whether all is in view is the windows' test), a device
      // pixel inside its edges, which may fall between two device pixels.
      const inset = 1 / perCss;
      const x = Math.max(f.x, 0) + inset, y = Math.max(f.y, 0) + inset;
      const shot = await engine.shot({ x, y, width: Math.min(f.right, f.vw) - inset - x, height: Math.min(f.bottom, f.vh) - inset - y });
      const row = { zoom: Math.round(z * 100), devicePx: Math.round(f.width * perCss), smoothed: offPalette(shot), shot };
      console.log(`zoom ${ENGINE} ${row.zoom} %: the screen ${row.devicePx} device px wide (${f.width.toFixed(1)} CSS px, ` +
        `devicePixelRatio ${dpr}), ${row.smoothed} of ${shot.width * shot.height} pixels off the palette`);
      if (shots && want === nearest(engine.zoomSteps(), 2)) {
        mkdirSync(shots, { recursive: true });
        const whole = await engine.shot({ x: 0, y: 0, width: f.vw, height: f.vh });
        writeFileSync(join(shots, `${ENGINE}-zoom-${row.zoom}.png`), encodePng(whole));
      }
      seen.push(row);
    }
  } finally {
    await engine.zoom(1);
    await desktop();
  }
  for (const r of seen) assert.equal(r.smoothed, 0, `at ${r.zoom} %: ${r.smoothed} pixels off the palette`);
  // (The page's view is a whole number of CSS pixels: a zoom may lose the part of one device pixel.)
  for (let i = 1; i < seen.length; ++i) {
    assert.ok(seen[i].devicePx >= seen[i - 1].devicePx - 1,
      `at ${seen[i].zoom} % the screen is ${seen[i].devicePx} device px wide, at ${seen[i - 1].zoom} % ${seen[i - 1].devicePx}`);
  }
});

const xName = 'Tab and Shift+Tab typed on a real X keyboard reach the game, and the focus stays';
test(xName, needs(xName, ['xkeys']), async () => {
  await engine.goto(`${base}/index.html?program=${P.program}`);
  await waitFor('the menu prompt', (r) => r[P.promptRow - 1] === '-');
  await page(`window.seen = []; window.addEventListener('keydown', (e) => {
    if (e.code === 'Tab') seen.push({ key: e.key, shift: e.shiftKey, cancelled: e.defaultPrevented }); });
    window.focusBefore = document.activeElement; true`);
  // Tab: blanks to the next multiple of eight of the typed line (8 on an empty one, after the prompt's "-");
  // Shift+Tab: no edit, but the game's, not the browser's.
  await engine.xkeys('Tab', 'shift+Tab', '5');
  await waitFor('the digit after the blanks', (r) => r[P.promptRow - 1].endsWith('5'));
  const seen = await page('seen');
  console.log(`X keys in ${ENGINE}: ${JSON.stringify(seen)}; the line: ${JSON.stringify(await page(`guessPage.rows()[${P.promptRow - 1}]`))}`);
  assert.equal(await page(`guessPage.rows()[${P.promptRow - 1}]`), '-        5');
  assert.equal(seen.length, 2, JSON.stringify(seen));
  assert.ok(seen.every((k) => k.cancelled), `both cancelled by the page: ${JSON.stringify(seen)}`);
  assert.ok(seen[1].shift, JSON.stringify(seen));
  assert.ok(await page('document.activeElement === window.focusBefore'), 'the focus did not move');
  assert.equal((await page('guessPage.cursor')).col, 11);
  assert.equal(await page('guessPage.state'), 'running');
});

// The files the page needs (all but the page itself, its offline worker and
// the icons), each broken in three ways: the page names the file within 10
// seconds, says nothing of its own inner workings, and the programs that do
// not need the file stay playable.
function neededFiles(folder = SITE) {
  const out = [];
  for (const leaf of readdirSync(folder)) {
    const path = join(folder, leaf);
    if (statSync(path).isDirectory()) out.push(...neededFiles(path));
    else if (!/^(index\.html|sw\.js|manifest\.webmanifest|icon-.*\.png)$/.test(leaf)) out.push(relative(SITE, path));
  }
  return out.sort();
}

describe('a file missing, cut short or corrupt', () => {
  for (const file of neededFiles()) {
    const leaf = file.split('/').pop();
    // A program's own file, or a file of drive A: (the logo's edition's); else every program's.
    const owner = /^guess_([a-z])[._]/.exec(leaf)?.[1] ||
      (LOGO_EDITION && existsSync(join(dirname(LOGO), leaf)) ? LOGO_EDITION.program : undefined);
    for (const fault of ['missing', 'truncated', 'corrupt']) {
      const name = `${file} ${fault}: named in words within 10 s` + (owner ? ', the other programs playable' : '');
      test(name, needs(name), async () => {
        const program = owner || P.program;
        await engine.goto(`${base}/broken/${fault}/${leaf}/index.html`);
        // The program's button, once the page has made it (with a broken file it may never come).
        for (let i = 0; i < 50 && !(await page(`!!document.querySelector('#chooser [data-program="${program}"]')`)); ++i) await sleep(20);
        await page(`(() => { const b = document.querySelector('#chooser [data-program="${program}"]'); if (b) b.click(); })()`);
        const end = Date.now() + 10000;
        let said = '';
        while (Date.now() < end) {
          said = await page('document.body.innerText');
          if (said.includes(leaf)) break;
          await sleep(100);
        }
        assert.ok(said.includes(leaf), `no word of ${leaf} in 10 s; the page says:\n${said}`);
        assert.doesNotMatch(said, /ASSERTIONS|Aborted|CompileError|RuntimeError|undefined|is not defined/);
        if (!owner) return;
        const other = EDITIONS.find((t) => t.program !== owner);
        await click(`#chooser [data-program="${other.program}"]`);
        await waitFor(`guess_${other.program}'s menu`, (r, s) => s.state === 'running' && r[other.promptRow - 1] === '-' &&
          r[0] === other.title);
      });
    }
  }
});
