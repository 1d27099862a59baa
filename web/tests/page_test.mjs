// The page in a real browser engine (GUESS_WEB_ENGINE: chromium, firefox or
// webkit): each program played from its first screen to its end with real
// key events, the screen read back from the page; the logo compared with
// LOGO.BMP pixel by pixel; the keyboard's odd cases; no processor time while
// waiting; resizes.
//   node --test web/tests/page_test.mjs   (GUESS_WEB_SITE: the built site folder)
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, renameSync, rmSync, statSync, utimesSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { gzipSync } from 'node:zlib';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { processorTime } from './engines.mjs';
import { decodePng } from '../tools/png.mjs';
import {
  base, cellsOf, click, desktop, EDITIONS, edition, ENGINE, engine, expectColour, freePort, here, LISTED, LOGO, LOGO_EDITION,
  needs, number, open, page, phone, PLAIN, press, relaunch, row, rows, screenBox, screenshot, settled, SITE, sleep, softType, tap,
  tapKey, TEXT_COLOURS, type, VIEW, visit, waitFor,
} from './session.mjs';

// The edition most tests play (its farewell stays, it draws no logo), and the one with the logo.
const P = PLAIN, L = LOGO_EDITION;

// Each edition's texts come from its record's golden dump (tests/editions/);
// what the screen shows of them is in session.mjs.
test('every program of the build\'s list has its golden dump', () => {
  assert.ok(LISTED.length > 0, 'no programs in editions.js');
  assert.deepEqual(EDITIONS.map((t) => t.program).sort(), LISTED.slice().sort());
});

// The picture as the colour registers show LOGO.BMP: each 8-bit entry of its
// colour table loaded as a 6-bit register, then shown with 8 bits again.
function logoPicture() {
  const bmp = readFileSync(LOGO);
  const offset = bmp.readUInt32LE(10), width = bmp.readInt32LE(18), height = bmp.readInt32LE(22);
  assert.equal(width, 320);
  assert.equal(height, 200);
  const to8 = (v) => Math.floor(((v >> 2) * 255 + 31) / 63);
  const rgb = new Uint8Array(320 * 200 * 3);
  for (let y = 0; y < 200; ++y) {
    for (let x = 0; x < 320; ++x) {
      const index = bmp[offset + (199 - y) * 320 + x], entry = 54 + 4 * index;
      rgb.set([to8(bmp[entry + 2]), to8(bmp[entry + 1]), to8(bmp[entry])], (y * 320 + x) * 3);
    }
  }
  return rgb;
}

// Pixels of the shot that differ from the picture scaled by the box's integer scale.
function pictureMismatches(shot, picture) {
  const scale = shot.width / 320;
  assert.ok(Number.isInteger(scale) && shot.height === 200 * scale, `integer scale: ${shot.width} x ${shot.height}`);
  let bad = 0;
  for (let y = 0; y < shot.height; ++y) {
    for (let x = 0; x < shot.width; ++x) {
      const p = (Math.floor(y / scale) * 320 + Math.floor(x / scale)) * 3, o = (y * shot.width + x) * 4;
      if (shot.pixels[o] !== picture[p] || shot.pixels[o + 1] !== picture[p + 1] || shot.pixels[o + 2] !== picture[p + 2]) ++bad;
    }
  }
  return bad;
}

// The same play-through with a keyboard on a desktop, and on a phone in
// portrait by touch: taps, the soft keyboard's text and the on-screen keys.
const PLAYERS = [
  { name: 'with a keyboard', type, press, click, setUp: async () => {}, tearDown: async () => {}, needs: [] },
  { name: 'by touch on a phone', type: softType, press: tapKey, click: tap, setUp: phone, tearDown: desktop, needs: ['touch', 'dpr', 'softkeys'] },
];

for (const t of EDITIONS) for (const player of PLAYERS) {
  const name = `guess_${t.program} played from its first screen to its end ${player.name}`;
  test(name, needs(name, player.needs), async () => {
    const { type, press, click } = player;
    await player.setUp();
    await visit();
    if (player.setUp === phone) await expectPhoneLayout();
    await click(`#chooser [data-program="${t.program}"]`);
    let screen = await waitFor('the menu prompt', (r) => r[t.promptRow - 1] === '-');
    assert.equal(screen[0], t.title);
    assert.equal(screen[1], '');
    if (player.setUp === phone) assert.match(await page("document.getElementById('status').textContent"), /tap the screen/);
    assert.equal(screen[3], t.firstRule);
    assert.equal(screen[t.promptRow - 7], t.lastRule);
    assert.equal(screen[t.promptRow - 6], '');
    assert.equal(screen[t.promptRow - 5], t.menuHeading);
    expectColour(await cellsOf(1, 1, Array.from(t.title).length), 2, false, 'the title');
    assert.deepEqual(await page('guessPage.cursor'), { row: t.promptRow, col: 2, shape: 1 });

    // A game: halve the range with the hints until the number is found.
    await type('1');
    await press('Enter');
    await waitFor('the first guess prompt', (r) => r[0] === t.guessPrompt);
    let low = 1, high = 100, tries = 0, promptRow = 1, secret = 0;
    for (;;) {
      assert.ok(low <= high && tries < 7);
      const guess = Math.floor((low + high) / 2), typed = `${t.guessPrompt} ${guess}`;
      await type(String(guess));
      await waitFor('the typed guess', (r) => r[promptRow - 1] === typed);
      await press('Enter');
      ++tries;
      screen = await waitFor(`the answer to ${guess}`, (r) => (r[promptRow + 1] || '').includes(t.winPrefix) ||
        (r[1] === t.guessPrompt && r[promptRow - 1] !== typed));
      if (screen[1] === t.guessPrompt && screen[promptRow - 1] !== typed) {
        const shown = t.hintShowsGuess ? ` ${guess}` : '';
        if (screen[0].startsWith(t.hintLower)) {
          assert.equal(screen[0], t.hintLower + shown);
          high = guess - 1;
        } else {
          assert.equal(screen[0], t.hintHigher + shown);
          low = guess + 1;
        }
        promptRow = 2;
        continue;
      }
      secret = guess;
      break;
    }
    assert.equal(screen[promptRow], '');
    assert.equal(screen[promptRow + 1], (t.winShowsSecret ? number(secret) : '') + t.winPrefix + number(tries) + t.winSuffix);

    // The first win is a record: the name, then the menu on a cleared screen.
    await waitFor('the name prompt', (r) => r[promptRow + 2] === t.namePrompt);
    await type('Pelaaja');
    await press('Enter');
    screen = await waitFor('the menu on a cleared screen', (r) => r[1] === t.menuHeading && r[5] === '-');
    assert.equal(screen[0], '');

    // The best result, with the name over the dots; any key goes back.
    await type('2');
    await press('Enter');
    screen = await waitFor('the best result', (r) => r[1] === t.recordHeading);
    assert.equal(screen[3], `1 Pelaaja${'.'.repeat(28)}${number(tries)}${tries === 1 ? t.recordOne : t.recordMany}`);
    await type('x');
    await waitFor('the menu after the best result', (r) => r[1] === t.menuHeading && r[5] === '-');

    // The farewell: the name blinks in red in its gap, all else is green.
    await type('3');
    await press('Enter');
    screen = await waitFor('the farewell', (r) => r[0] === t.farewellLine('Pelaaja') && r[3] === t.farewellRow4);
    assert.equal(screen[t.lastCreditRow - 1], t.lastCredit);
    const nameEnd = t.nameCol + t.nameLength - 1;
    expectColour(await cellsOf(4, t.nameCol, nameEnd), 4, true, 'the name');
    expectColour(await cellsOf(4, 1, t.nameCol - 1), 2, false, 'before the name');
    expectColour(await cellsOf(4, nameEnd + 1, Array.from(t.farewellRow4).length), 2, false, 'after the name');
    await expectBlinking(t.nameCol, nameEnd);

    await type('k');
    if (t.logo && player.setUp !== phone) await expectLogo();
    await waitFor('the end', (r, s) => s.state === 'ended');
    assert.equal(await page('guessPage.exitStatus'), 0);
    assert.match(await page("document.getElementById('status').textContent"), /ended/);
    screen = await rows();
    if (t.farewellStays) {
      // The farewell screen stays, the name still blinking.
      assert.equal(screen[3], t.farewellRow4);
      expectColour(await cellsOf(4, t.nameCol, nameEnd), 4, true, 'the name after the end');
    } else {
      // The logo's graphics mode is left for an empty text screen; an edition that clears does so at the end.
      screen.forEach((r, i) => assert.equal(r, '', `row ${i + 1}`));
    }

    // The page offers to start again: a click gives the first screen anew.
    await click('#again');
    await waitFor('the first screen again', (r, s) => s.state === 'running' && r[t.promptRow - 1] === '-' && r[0] === t.title);
    assert.deepEqual(engine.errors, []);
    await player.tearDown();
  });
}

// On the phone: the screen across the width, at least a device pixel for
// each PC pixel, and the keys under it, in view.
async function expectPhoneLayout() {
  const f = await page(`(() => { const r = document.getElementById('screen').getBoundingClientRect();
    const k = document.getElementById('keys').getBoundingClientRect();
    return { width: r.width, bottom: r.bottom, keysTop: k.top, keysBottom: k.bottom, keysShown: k.height > 0,
             w: document.getElementById('text').width, vw: innerWidth, vh: innerHeight, dpr: devicePixelRatio }; })()`);
  assert.ok(f.width >= 0.9 * f.vw && f.width <= f.vw + 0.5, `the screen is ${f.width} of ${f.vw} CSS px wide`);
  assert.ok(f.width * f.dpr >= f.w, `${f.width * f.dpr} device px for ${f.w} PC px`);
  assert.ok(f.keysShown && f.keysTop >= f.bottom - 0.5 && f.keysBottom <= f.vh, `the keys under the screen: ${JSON.stringify(f)}`);
}

// The name's cells on the page itself: painted red in one phase of the blink,
// blank in the other, at the PC's rate (about 2.2 blinks a second). The
// phases are seen in screenshots, which a busy engine takes too slowly to
// count the rate by; the rate is counted in the page, from the blinking
// layer's opacity as the engine animates it.
async function expectBlinking(fromCol, toCol) {
  const box = await screenBox(), cw = box.width / 80, ch = box.height / 25;
  const clip = { x: box.x + (fromCol - 1) * cw, y: box.y + 3 * ch, width: (toCol - fromCol + 1) * cw, height: ch };
  const phases = new Set();
  const end = Date.now() + 6000;
  while (phases.size < 2 && Date.now() < end) {
    const shot = await screenshot(clip);
    let red = 0;
    for (let i = 0; i < shot.pixels.length; i += 4) {
      if (shot.pixels[i] === 0xaa && shot.pixels[i + 1] === 0 && shot.pixels[i + 2] === 0) ++red;
    }
    phases.add(red > 0);
    await sleep(40);
  }
  assert.ok(phases.has(true), 'the name is shown');
  assert.ok(phases.has(false), 'the name blinks off');
  const changes = await page(`new Promise((done) => {
    const layer = document.getElementById('blink'), end = performance.now() + 1500;
    let last = getComputedStyle(layer).opacity, changes = 0;
    const look = () => {
      const now = getComputedStyle(layer).opacity;
      if (now !== last) ++changes;
      last = now;
      if (performance.now() < end) setTimeout(look, 10); else done(changes);
    };
    look();
  })`);
  assert.ok(changes >= 3 && changes <= 12, `blink changes in 1.5 s: ${changes}`);
}

// The logo: the wait text, the picture growing, then the finished picture
// held, pixel for pixel the picture of LOGO.BMP at an integer scale.
// Screenshots of the screen until it shows the whole picture; gives when.
async function waitForPicture(start) {
  const picture = logoPicture();
  await waitFor('the graphics mode', (r, s) => s.mode === 'graphics', 3000);
  let bad = -1;
  while (Date.now() - start < 8000) {
    bad = pictureMismatches(await screenshot(await screenBox()), picture);
    if (bad === 0) return Date.now();
  }
  assert.equal(bad, 0, 'pixels that differ from LOGO.BMP');
  return 0;
}

async function expectLogo() {
  const start = Date.now();
  // First the wait text on the cleared graphics screen, its dots growing.
  await waitFor('the graphics mode', (r, s) => s.mode === 'graphics', 3000);
  const box = await screenBox(), scale = box.width / 320;
  const textRow = await screenshot({ ...box, height: 8 * scale });
  // Text pixels: those that differ from the border's colour at the row's right end.
  const px = textRow.pixels, bg = px.length - 4;
  let lit = 0;
  for (let i = 0; i < px.length; i += 4) if (px[i] !== px[bg] || px[i + 1] !== px[bg + 1] || px[i + 2] !== px[bg + 2]) ++lit;
  assert.ok(lit > 0, 'the wait text is shown');
  const finished = await waitForPicture(start);
  const drawn = finished - start;
  // About a second of palette, two of picture.
  assert.ok(drawn > 2200 && drawn < 4500, `the logo took ${drawn} ms to draw`);
  await waitFor('the end of the hold', (r, s) => s.state === 'ended', 4000);
  const held = Date.now() - finished;
  assert.ok(held > 1200 && held < 2900, `the picture was held ${held} ms`);
}

// The 8 x 16 glyphs as console/font8x16.cpp draws them (bands of eight glyphs,
// '#' lit), read here from the source rather than from the program.
function font8x16() {
  const src = readFileSync(join(here, '../../console/font8x16.cpp'), 'utf8');
  const art = src.slice(src.indexOf('R"(') + 3, src.indexOf(')";'));
  const glyphs = Array.from({ length: 256 }, () => new Uint8Array(16));
  let first = -1, row = 0;
  for (const line of art.split('\n')) {
    if (line === '') continue;
    if (line[0] === '@') {
      first = parseInt(line.slice(1, 3), 16);
      row = 0;
      continue;
    }
    for (let g = 0; g < 8; ++g) for (let x = 0; x < 8; ++x) if (line[g * 9 + x] === '#') glyphs[first + g][row] |= 0x80 >> x;
    ++row;
  }
  assert.equal(first, 0xf8);
  return glyphs;
}

// Whether dot x (0-8) of row y of a character's cell is lit: the glyph's eight
// dots, the ninth repeating the eighth for the line-drawing characters C0h-DFh.
const dotLit = (glyphs, ch, x, y) => (x < 8 ? glyphs[ch][y] >> (7 - x) : ch >= 0xc0 && ch <= 0xdf ? glyphs[ch][y] : 0) & 1;

// The 9 x 16 pixels of a screen cell in a 720 x 400 shot as a string of
// 'f' (foreground), 'b' (background) and '?' (neither); the cell is (row, col) from 1.
function cellDots(shot, row, col, fg, bg) {
  let s = '';
  for (let y = 0; y < 16; ++y) {
    for (let x = 0; x < 9; ++x) {
      const o = (((row - 1) * 16 + y) * shot.width + (col - 1) * 9 + x) * 4;
      const rgb = (shot.pixels[o] << 16) | (shot.pixels[o + 1] << 8) | shot.pixels[o + 2];
      s += rgb === fg ? 'f' : rgb === bg ? 'b' : '?';
    }
  }
  return s;
}

// The same string as the table and the cell's colours make it; `cursor`: the
// rows from which the cursor covers the cell in its colour (16: none).
function expectedDots(glyphs, cell, cursorFrom = 16) {
  let s = '';
  const same = (cell.attr & 15) === ((cell.attr >> 4) & 7);
  for (let y = 0; y < 16; ++y) for (let x = 0; x < 9; ++x) s += y >= cursorFrom || (dotLit(glyphs, cell.ch, x, y) && !same) ? 'f' : 'b';
  return s;
}

describe('the text screen as the VGA shows it', () => {
  before(async () => {
    // 720 x 400 fits once, at one device pixel per dot.
    await engine.setView({ width: 800, height: 520 });
  });
  after(async () => {
    await desktop();
  });

  const allCells = () => page('Array.from({ length: 2000 }, (_, i) => guessPage.cell(Math.floor(i / 80) + 1, i % 80 + 1))');

  // Every cell of the shot against the table, but for the cursor's (checked on its own).
  function screenMismatches(glyphs, shot, cells, cursor) {
    const bad = [];
    cells.forEach((cell, i) => {
      const row = Math.floor(i / 80) + 1, col = (i % 80) + 1;
      if (cursor && row === cursor.row && col === cursor.col) return;
      const got = cellDots(shot, row, col, TEXT_COLOURS[cell.attr & 15], TEXT_COLOURS[(cell.attr >> 4) & 7]);
      if (got !== expectedDots(glyphs, cell)) bad.push(`row ${row} col ${col} (character ${cell.ch}, attribute ${cell.attr})`);
    });
    return bad;
  }

  // The cursor's cell, shot until both phases of its blink are seen (a few
  // seconds at most: a busy engine's screenshots are slow), the glyph alone
  // and the glyph under the cursor from row `from`.
  async function expectCursor(glyphs, cursor, from) {
    const box = await screenBox();
    const cell = await page(`guessPage.cell(${cursor.row}, ${cursor.col})`);
    const clip = { x: box.x + (cursor.col - 1) * 9, y: box.y + (cursor.row - 1) * 16, width: 9, height: 16 };
    const off = expectedDots(glyphs, cell), on = expectedDots(glyphs, cell, from);
    const seen = new Set();
    const end = Date.now() + 6000;
    while (Date.now() < end && seen.size < 2) {
      const shot = await screenshot(clip);
      const dots = cellDots(shot, 1, 1, TEXT_COLOURS[cell.attr & 15], TEXT_COLOURS[(cell.attr >> 4) & 7]);
      assert.ok(dots === off || dots === on, `the cursor's cell at row ${cursor.row} col ${cursor.col}: ${dots}`);
      seen.add(dots);
      await sleep(30);
    }
    assert.equal(seen.size, 2, `the cursor from row ${from} blinks`);
  }

  for (const t of EDITIONS) {
    test(`guess_${t.program}: the intro, every cell against the 8 x 16 table in 9 x 16 cells`, async () => {
      const glyphs = font8x16();
      await open(t.program);
      await waitFor('the menu prompt', (r) => r[t.promptRow - 1] === '-');
      const box = await screenBox();
      assert.deepEqual([box.width, box.height], [720, 400]);
      const shot = await screenshot(box);
      assert.deepEqual([shot.width, shot.height], [720, 400]);
      const cursor = await page('guessPage.cursor');
      const cells = await allCells();
      const bad = screenMismatches(glyphs, shot, cells, cursor);
      assert.deepEqual(bad, [], `${bad.length} cells differ from the table`);
      // The underline cursor on the cell's rows 14 and 15, across all nine dots.
      assert.equal(cursor.shape, 1);
      await expectCursor(glyphs, cursor, 14);
    });
  }

  test('line drawing joins across cells through the ninth dot; the block cursor fills the cell', async () => {
    const glyphs = font8x16();
    await open(P.program);
    await waitFor('the menu prompt', (r) => r[P.promptRow - 1] === '-');
    // Typed as characters: each is a code page 437 character, which the line shows.
    const line = '══╬──┼█▀▄▌▐░▒▓│║╔╗╚╝Ä_ä';
    await type(line);
    await waitFor('the typed line', (r) => r[P.promptRow - 1] === `-${line}`);
    const shot = await screenshot(await screenBox());
    const cursor = await page('guessPage.cursor');
    const cells = await allCells();
    const bad = screenMismatches(glyphs, shot, cells, cursor);
    assert.deepEqual(bad, [], `${bad.length} cells differ from the table`);
    // Where the ninth dot repeats the eighth, a horizontal line runs on unbroken into the next cell:
    // the double line's upper row from ═ (column 2) into ╬, the single line's from ─ (column 5) through ┼.
    const lit = (y, fromX, toX) => Array.from({ length: toX - fromX }, (_, i) => shot.pixels[(y * 720 + fromX + i) * 4 + 1] !== 0);
    assert.ok(lit((P.promptRow - 1) * 16 + 6, 9, 9 * 3 + 3).every(Boolean), 'the double line from ══ into ╬');
    assert.ok(lit((P.promptRow - 1) * 16 + 7, 9 * 4, 9 * 7).every(Boolean), 'the single line through ──┼');
    // Outside C0h-DFh the ninth dot stays blank: the lit eighth dot of ▓'s first row is not repeated.
    const shade = line.indexOf('▓') + 1;  // its column, from 0
    assert.ok(lit((P.promptRow - 1) * 16, shade * 9 + 8, shade * 9 + 9).every((on) => !on), 'the ninth dot of ▓ is blank');
    await press('Insert');
    await waitFor('the block cursor', async () => (await page('guessPage.cursor')).shape === 2);
    await expectCursor(glyphs, await page('guessPage.cursor'), 0);
  });
});

test('guess_a without LOGO.BMP on drive A: prints its message and leaves no file', async () => {
  await open(L.program, { emptyDrive: true });
  await waitFor('the menu prompt', (r) => r[L.promptRow - 1] === '-');
  await type('3');
  await press('Enter');
  await waitFor('the farewell', (r) => r[3] === L.farewellRow4);
  await type('k');
  const screen = await waitFor('the end', (r, s) => s.state === 'ended');
  assert.ok(screen[5].startsWith(L.logoNotFound), screen.join('\n'));
  assert.equal((await page('guessPage.cell(6, 1)')).attr & 0x80, 0x80);
  assert.deepEqual(await page('guessPage.driveFiles()'), []);
  assert.equal(await page('guessPage.exitStatus'), 0);
});

test('a fatal error on the graphics screen: a key ends the program with status 1', async () => {
  // The shipped picture with a height of 0: a division by zero after the palette.
  const broken = readFileSync(LOGO);
  broken.writeInt32LE(0, 22);
  await open(L.program, { logo: Array.from(broken) });
  await waitFor('the menu prompt', (r) => r[L.promptRow - 1] === '-');
  await type('3');
  await press('Enter');
  await waitFor('the farewell', (r) => r[3] === L.farewellRow4);
  await type('k');
  await waitFor('the graphics mode', (r, s) => s.mode === 'graphics', 3000);
  await sleep(2000);  // the palette, the report and the pause before its key
  assert.equal(await page('guessPage.state'), 'running', 'the report waits for a key');
  await press('Enter');
  await waitFor('the end', (r, s) => s.state === 'ended');
  assert.equal(await page('guessPage.exitStatus'), 1);
  assert.equal(await page('guessPage.endHow'), 'fatal error');
  assert.match(await page("document.getElementById('status').textContent"), /status 1/);
});

test('the finished picture is held until a key, which is dropped', async () => {
  await open(L.program);
  await waitFor('the menu prompt', (r) => r[L.promptRow - 1] === '-');
  await type('3');
  await press('Enter');
  await waitFor('the farewell', (r) => r[3] === L.farewellRow4);
  await type('k');
  const start = Date.now();
  await waitFor('the graphics mode', (r, s) => s.mode === 'graphics', 3000);
  await type('xyz');  // typed while the logo is drawn: dropped
  await waitForPicture(start);
  await sleep(500);
  assert.equal(await page('guessPage.state'), 'running', 'the picture is held');
  const t0 = Date.now();
  await press('q');
  await waitFor('the end', (r, s) => s.state === 'ended', 1000);
  assert.ok(Date.now() - t0 < 600);
});

describe('the keyboard', () => {
  test('a line takes 255 characters; key repeat beyond them beeps', async () => {
    await open(P.program);
    await waitFor('the menu prompt', (r) => r[P.promptRow - 1] === '-');
    const beeps = await page('guessPage.beeps');
    for (let i = 0; i < 260; ++i) await press('x', { repeat: i > 0 });
    const screen = await waitFor('the full line', (r) => r.slice(P.promptRow - 1).join('').length >= 256);
    assert.equal(screen.slice(P.promptRow - 1, P.promptRow + 3).join(''), '-' + 'x'.repeat(255));
    assert.equal(await page('guessPage.beeps') - beeps, 5);
  });

  test('letters typed directly, keys that edit, a character the code page lacks', async () => {
    await open(P.program);
    await waitFor('the menu prompt', (r) => r[P.promptRow - 1] === '-');
    const beeps = await page('guessPage.beeps');
    await type('äöå€Å');
    await waitFor('the letters', (r) => r[P.promptRow - 1] === '-äöåÅ');
    assert.deepEqual((await cellsOf(18, 2, 5)).map((c) => c.ch), [0x84, 0x94, 0x86, 0x8f]);
    assert.equal(await page('guessPage.beeps') - beeps, 1);
    // Home, Insert (the block cursor), a digit, End, Left twice, Delete, Backspace.
    await press('Home');
    await press('Insert');
    await waitFor('the block cursor', async () => (await page('guessPage.cursor')).shape === 2);
    await type('1');
    await press('End');
    await press('ArrowLeft');
    await press('ArrowLeft');
    await press('Delete');
    await press('Backspace');
    await waitFor('the edited line', (r) => r[P.promptRow - 1] === '-1äÅ');
    assert.equal((await page('guessPage.cursor')).col, 4);
    await press('End', { ctrl: true });
    await press('ArrowLeft');
    await press('End', { ctrl: true });
    await waitFor('the line erased to its end', (r) => r[P.promptRow - 1] === '-1');
    await press('Escape');
    await waitFor('the line erased', (r) => r[P.promptRow - 1] === '-');
    // Enter ends the line and leaves insert mode: the underline again at the next prompt.
    await type('5');
    await press('Enter');
    await waitFor('the best result', (r) => r.includes(P.noRecord));
    await press('F1');
    await waitFor('the menu', (r) => r.includes(P.menuHeading) && r.filter((l) => l !== '').pop() === '-');
    assert.equal((await page('guessPage.cursor')).shape, 1);
  });

  test('Ctrl+T shows the function-key line; odd keys end nothing', async () => {
    await open(P.program);
    await waitFor('the menu prompt', (r) => r[P.promptRow - 1] === '-');
    await press('t', { ctrl: true });
    await waitFor('the key line', (r) => r[24] !== '');
    await press('t', { ctrl: true });
    await waitFor('no key line', (r) => r[24] === '');
    for (const k of ['F1', 'F5', 'F10', 'F12', 'PageUp', 'PageDown', 'ArrowUp', 'ArrowDown', 'Tab'])
      await press(k);
    await press('F4', { alt: true });
    await press('w', { ctrl: true });
    await press('Tab', { shift: true });
    await press('x', { alt: true });
    await sleep(200);
    assert.equal(await page('guessPage.state'), 'running');
    assert.equal((await rows())[0], P.title);
  });

  const pasted = 'pasted text is typed, a line end is Enter';
  test(pasted, needs(pasted, ['paste']), async () => {
    await open(P.program);
    await waitFor('the menu prompt', (r) => r[P.promptRow - 1] === '-');
    const paste = (text) => page(`(() => { const d = new DataTransfer(); d.setData('text/plain', ${JSON.stringify(text)});
      document.dispatchEvent(new ClipboardEvent('paste', { clipboardData: d, bubbles: true })); })()`);
    await paste('1\n50\r\n');
    await waitFor('the answer to the pasted guess', (r) => (r[1] === P.guessPrompt && (r[0].startsWith(P.hintLower) || r[0].startsWith(P.hintHigher))) ||
      r.some((l) => l.includes(P.winPrefix)));
    // A long paste: the line still stops at 255 characters, with a beep for each one more.
    const beeps = await page('guessPage.beeps');
    await paste('7'.repeat(1300));
    await waitFor('the full line', (r) => r.join('').split('7').length - 1 === 255);
    assert.equal(await page('guessPage.beeps') - beeps, 1300 - 255);
  });

  test('Ctrl+C breaks off the line: *Break* and a key end the program', async () => {
    await open(P.program);
    await waitFor('the menu prompt', (r) => r[P.promptRow - 1] === '-');
    await type('12');
    await press('c', { ctrl: true });
    const screen = await waitFor('the break', (r) => r[P.promptRow] === 'Hit any key to return to system');
    assert.equal(screen[P.promptRow - 1], '-12*Break*');
    await sleep(600);  // the pause before the key is taken
    await press('y');
    await waitFor('the end', (r, s) => s.state === 'ended');
    assert.equal(await page('guessPage.endHow'), 'break');
    assert.equal(await page('guessPage.exitStatus'), 0);
  });
});

test('the number is drawn by the page\'s local clock: at noon it is 56', async () => {
  await visit();
  // The page's clock stands at 12:00:00.00 local time.
  await page(`window.Date = class extends Date {
    constructor(...a) { if (a.length) super(...a); else super(2026, 11, 23, 12, 0, 0, 0); }
  }; guessPage.start('${P.program}')`);
  await waitFor('the menu prompt', (r) => r[P.promptRow - 1] === '-');
  await type('1');
  await press('Enter');
  await waitFor('the guess prompt', (r) => r[0] === P.guessPrompt);
  await type('56');
  await press('Enter');
  await waitFor('the win at the first try', (r) => r[2] === `${P.winShowsSecret ? number(56) : ''}${P.winPrefix}${number(1)}${P.winSuffix}`);
});

const idleName = 'no processor time while waiting at the menu';
test(idleName, needs(idleName, ['devtools'], "the main thread's busy time"), async () => {
  await open(P.program);
  await waitFor('the menu prompt', (r) => r[P.promptRow - 1] === '-');
  await sleep(300);
  await engine.send('Performance.enable', { timeDomain: 'timeTicks' });
  const metric = async () => {
    const { metrics } = await engine.send('Performance.getMetrics');
    const m = Object.fromEntries(metrics.map((x) => [x.name, x.value]));
    return m;
  };
  const a = await metric(), cpuA = processorTime(engine.pid);
  await sleep(5000);
  const b = await metric(), cpuB = processorTime(engine.pid);
  const seconds = b.Timestamp - a.Timestamp, busy = (b.TaskDuration - a.TaskDuration) / seconds;
  console.log(`figure: idle at the menu, main thread busy ${(busy * 100).toFixed(3)} % over ${seconds.toFixed(1)} s; ` +
    `the whole browser ${((cpuB - cpuA) / seconds * 100).toFixed(1)} % of one processor`);
  assert.ok(busy < 0.01, `busy ${busy}`);
  await engine.send('Performance.disable');
});

// The screen's box against the space the window leaves it (its height less
// the header and the keys row): whole, in proportion, at a whole number of
// device pixels per PC pixel where that fills most of the space, else as
// large as it fits, and never below one device pixel per PC pixel where the
// space has that many.
// Where the engine tells no device pixels under a zoom (WebKit: untoldZoom,
// the browser's level), its device pixels are its zoom's, and the screen is
// never smoothed.
async function expectFit(what, untoldZoom = null) {
  const f = await page(`(() => { const r = document.getElementById('screen').getBoundingClientRect();
    const t = document.getElementById('text');
    return { x: r.x + scrollX, y: r.y + scrollY, width: r.width, height: r.height, dpr: devicePixelRatio,
             vw: document.getElementById('monitor').clientWidth, vh: document.getElementById('monitor').clientHeight,
             w: t.width, h: t.height,
             smooth: document.getElementById('screen').classList.contains('smooth') }; })()`);
  if (untoldZoom) f.dpr = untoldZoom;
  const fit = Math.min(f.vw / f.w, f.vh / f.h), k = Math.floor(fit * f.dpr), px = (f.width * f.dpr) / f.w;
  assert.ok(Math.abs(f.width / f.height - f.w / f.h) < 0.01, `${what}: ${f.width} x ${f.height}`);
  assert.ok(f.width <= f.vw + 0.5 && f.height <= f.vh + 0.5, `${what}: the screen fits the space under the header`);
  if (k >= 1 && k / (fit * f.dpr) >= 0.7) assert.ok(Math.abs(px - k) < 0.01, `${what}: ${px} device px per PC px, not ${k}`);
  else assert.ok(Math.abs(f.width - f.w * fit) < 1, `${what}: as wide as it fits`);
  assert.equal(f.smooth, !untoldZoom && fit * f.dpr < 1, `${what}: smoothed only below one device pixel`);
  return { ...f, px };
}

// A window of width x height CSS pixels at a zoom of z (its device pixels
// width * z by height * z): the zoom emulated where the engine can, else the
// browser's own nearest level; gives the zoom.
async function zoomedView(width, height, z) {
  if (engine.name !== 'webkit') {
    await engine.setView({ width, height, dpr: z });
    return z;
  }
  await engine.setView({ width: Math.round(width * z), height: Math.round(height * z) });
  return z === 1 ? 1 : engine.zoom(z);
}

const resizeName = 'a resize or a zoom keeps the screen whole, crisp and as large as the window allows';
test(resizeName, needs(resizeName), async () => {
  await open(P.program);
  await waitFor('the menu prompt', (r) => r[P.promptRow - 1] === '-');
  // A zoom of z: the window's device pixels stay, its CSS pixels shrink by z.
  const sizes = [[1000, 700, 1], [1920, 1200, 1], [2600, 1900, 1], [500, 380, 1], [1280, 900, 1], [640, 450, 2],
                 [427, 300, 3], [1280, 800, 1.25], [390, 844, 3], [844, 390, 3]];
  const devicePx = {};
  for (const [width, height, dpr] of sizes) {
    const z = await zoomedView(width, height, dpr);
    await settled();  // the layout for the new window done, however busy the machine
    const f = await expectFit(`${width} x ${height} at ${dpr}`, engine.name === 'webkit' && z !== 1 ? z : null);
    if (width * dpr === 1280 && height * dpr === 900) {
      // 1280 x 900 device pixels at 100 % and at 200 %: zoom makes the screen no smaller.
      devicePx[`zoom${dpr}`] = f.width * z;
    }
  }
  // (Less the part of one device pixel that a view of whole CSS pixels may lose at WebKit's levels, 1.2 ** k.)
  assert.ok(devicePx.zoom2 >= devicePx.zoom1 - 1, `at 200 %: ${devicePx.zoom2} device px wide, at 100 %: ${devicePx.zoom1}`);
  await desktop();
  await type('2');
  await press('Enter');
  await waitFor('the best result after the resizes', (r) => r.includes(P.noRecord));
});

const figuresName = 'figures: download size and the time to the first screen';
test(figuresName, needs(figuresName, ['devtools'], 'the cache turned off'), async () => {
  await engine.send('Network.enable');
  await engine.send('Network.setCacheDisabled', { cacheDisabled: true });
  for (const program of LISTED) {
    await engine.goto(`${base}/index.html?program=${program}`);
    await waitFor('the first screen', (r) => r[0] !== '');
    await sleep(500);  // the files the page asks for after its first screen too (the icon)
    const f = await page(`(() => {
      const entries = [performance.getEntriesByType('navigation')[0], ...performance.getEntriesByType('resource')];
      return { bytes: entries.reduce((n, e) => n + e.encodedBodySize, 0), files: entries.length,
               first: guessPage.firstScreenMs, urls: entries.map((e) => e.name) };
    })()`);
    // Nothing from anywhere but the page's own server.
    for (const url of f.urls) assert.ok(url.startsWith(`${base}/`), url);
    // What a server that compresses would send of the same files (gzip, its usual level).
    const files = f.urls.map((u) => join(SITE, new URL(u).pathname === '/' ? 'index.html' : new URL(u).pathname));
    const raw = files.reduce((n, p) => n + statSync(p).size, 0);
    const gzip = files.reduce((n, p) => n + gzipSync(readFileSync(p), { level: 6 }).length, 0);
    assert.equal(raw, f.bytes, 'the files downloaded whole');
    console.log(`figure: guess_${program}: ${f.files} files (${f.urls.map((u) => new URL(u).pathname.slice(1)).join(' ')}), ` +
      `${f.bytes} bytes (gzip ${gzip}), ` +
      `first screen ${f.first.toFixed(0)} ms after the start of loading`);
    assert.ok(f.first > 0);
  }
  await engine.send('Network.setCacheDisabled', { cacheDisabled: false });
});

// A key named as the README names it ("Ctrl+Shift+I", "Alt+Left", "ä") as
// press() takes it.
function namedKey(name) {
  const parts = name.split('+');
  let key = parts.pop();
  if (key === '' && name.endsWith('+')) key = '+';
  const mods = new Set(parts);
  const names = { Left: 'ArrowLeft', Right: 'ArrowRight', Up: 'ArrowUp', Down: 'ArrowDown', Esc: 'Escape', Break: 'Pause' };
  key = names[key] || key;
  if (mods.has('Shift') && key.length === 1) key = key.toUpperCase();
  return { key, shift: mods.has('Shift'), ctrl: mods.has('Ctrl'), alt: mods.has('Alt') };
}

// The README's two lists of keys: the game's and the browser's.
function readmeKeys() {
  const readme = readFileSync(join(here, '../../README.md'), 'utf8');
  const web = readme.slice(readme.indexOf('## In a web browser'));
  const list = (start) => {
    const from = web.indexOf(start);
    assert.ok(from >= 0, `the README's list "${start}"`);
    const item = web.slice(from, web.indexOf('\n- ', from + 1) > 0 && web.indexOf('\n- ', from + 1) < web.indexOf('\n\n', from)
      ? web.indexOf('\n- ', from + 1) : web.indexOf('\n\n', from));
    // Every name in backticks but a file's (the README names game_keys.js among the keys).
    return [...item.matchAll(/`([^`]+)`/g)].map((m) => m[1]).filter((k) => !/^\w+\.[a-z]+$/.test(k));
  };
  return { game: list("- The game's:"), browser: list("- The browser's:") };
}

describe('the keys the page takes and the keys it leaves', () => {
  const lists = "the README's lists: the browser's keys are neither cancelled nor typed, the game's are cancelled";
  test(lists, needs(lists), async (t) => {
    const { game, browser: theBrowsers } = readmeKeys();
    assert.ok(game.length > 30 && theBrowsers.length > 15, `${game.length} and ${theBrowsers.length} keys`);
    for (const k of ['F5', 'Ctrl+=', 'Ctrl+-', 'Ctrl+0', 'F11', 'F12', 'Ctrl+Shift+I', 'Ctrl+L', 'Ctrl+P', 'Alt+Left'])
      assert.ok(theBrowsers.includes(k), `the README gives ${k} to the browser`);
    for (const k of ['Ctrl+R', 'Ctrl+F', 'Ctrl+C', 'Ctrl+Break', 'Enter', 'Esc']) assert.ok(game.includes(k), `the README gives ${k} to the game`);
    await open(P.program);
    await waitFor('the menu prompt', (r) => r[P.promptRow - 1] === '-');
    // Seen last on the way of each key press: whether the page cancelled it.
    // (A real keyboard's own key events for the modifiers held are not counted.)
    await page(`window.seen = []; window.addEventListener('keydown', (e) => {
      if (!['Shift', 'Control', 'Alt', 'Meta'].includes(e.key)) seen.push(e.defaultPrevented); })`);
    const cancelled = async (name) => {
      const { key, ...mods } = namedKey(name);
      await page('seen.length = 0');
      await press(key, mods);
      const s = await page('seen');
      assert.equal(s.length, 1, `${name}: one key event`);
      return s[0];
    };
    const beeps = await page('guessPage.beeps');
    // A real browser acts on its keys (the address bar, full screen, back): a new one for the tests after this.
    t.after(relaunch);
    for (const k of theBrowsers) assert.equal(await cancelled(k), false, `${k} is the browser's`);
    await sleep(200);
    assert.equal(await row(P.promptRow), '-', "the browser's keys typed nothing");
    assert.equal(await page('guessPage.beeps'), beeps, "the browser's keys gave the program nothing");
    assert.equal(await page('guessPage.state'), 'running');
    // The game's keys, those that end the line or the program last.
    const last = ['Enter', 'Ctrl+C', 'Ctrl+Break'];
    for (const k of [...game.filter((k) => !last.includes(k)), ...last]) assert.equal(await cancelled(k), true, `${k} is the game's`);
    await waitFor('the break', (r) => r.includes('Hit any key to return to system'));
    await sleep(600);  // the pause before the key is taken
    await press('y');
    await waitFor('the end after the break and a key', (r, s) => s.state === 'ended');
  });

  test("Ctrl+R and Ctrl+F edit the line: the game's, not the browser's reload and find", async () => {
    await open(P.program);
    await waitFor('the menu prompt', (r) => r[P.promptRow - 1] === '-');
    await type('ab cd');
    await press('b', { ctrl: true });  // to the start of the word before
    await press('r', { ctrl: true });  // insert mode: the block cursor
    await waitFor('the block cursor', async () => (await page('guessPage.cursor')).shape === 2);
    await type('x');
    await press('f', { ctrl: true });  // to the start of the next word: the end here
    await type('y');
    await waitFor('the edited line', (r) => r[P.promptRow - 1] === '-ab xcdy');
  });
});

describe('for a screen reader', () => {
  const name = 'the rows are text, the hint after a wrong guess is said, the typed line has its cursor';
  test(name, needs(name, ['devtools'], 'the accessibility tree'), async () => {
    await visit();
    await page(`window.Date = class extends Date {
      constructor(...a) { if (a.length) super(...a); else super(2026, 11, 23, 12, 0, 0, 0); }
    }; guessPage.start('${P.program}')`);
    await waitFor('the menu prompt', (r) => r[P.promptRow - 1] === '-');
    await sleep(400);  // the rows settle
    const tree = async () => (await engine.send('Accessibility.getFullAXTree')).nodes;
    const names = (nodes) => nodes.map((n) => n.name?.value || '').filter((t) => t);
    let nodes = await tree();
    for (const t of [P.menuHeading, P.menuItems[0], P.menuItems[2]])
      assert.ok(names(nodes).includes(t), `the menu row "${t}" in the accessibility tree`);
    assert.ok(nodes.some((n) => n.role?.value === 'image' && /80 by 25 text screen/.test(n.name?.value)), 'the screen is described');
    await type('1');
    await press('Enter');
    await waitFor('the guess prompt', (r) => r[0] === P.guessPrompt);
    await type('50');
    await press('Enter');
    await waitFor('the hint', (r) => r[0] === P.hintHigher + (P.hintShowsGuess ? ' 50' : ''));
    await sleep(400);
    nodes = await tree();
    const byId = new Map(nodes.map((n) => [n.nodeId, n]));
    const below = (n) => [n, ...(n.childIds || []).flatMap((c) => (byId.has(c) ? below(byId.get(c)) : []))];
    const live = nodes.filter((n) => (n.properties || []).some((p) => p.name === 'live' && p.value.value === 'polite'));
    assert.ok(live.some((n) => below(n).some((d) => d.name?.value === P.hintHigher + (P.hintShowsGuess ? ' 50' : ''))), 'the hint in a polite live region');
    // The line being typed, in the text field with its caret at the cursor.
    await click('#picture');
    await type('7');
    await press('ArrowLeft');
    await waitFor('the typed digit', (r) => r[1] === `${P.guessPrompt} 7`);
    const field = await page(`(() => { const t = document.getElementById('typing');
      return { value: t.value, caret: t.selectionStart, focused: document.activeElement === t }; })()`);
    assert.deepEqual(field, { value: `${P.guessPrompt} 7`, caret: (await page('guessPage.cursor')).col - 1, focused: true });
    nodes = await tree();
    assert.ok(nodes.some((n) => n.role?.value === 'textbox' && n.name?.value === 'The line being typed' &&
      n.value?.value === `${P.guessPrompt} 7`), 'the text field holds the line');
  });
});

describe('the page around the programs', () => {
  test('the mute control is remembered; the favicon and the manifest', async () => {
    await visit();
    await page("localStorage.removeItem('guess-page-muted')");
    await visit();
    // Each tone the page starts: an oscillator.
    const countTones = "window.tones = 0; { const o = AudioContext.prototype.createOscillator; " +
      'AudioContext.prototype.createOscillator = function () { ++tones; return o.call(this); }; }';
    await page(countTones);
    assert.equal(await page("document.getElementById('mute').getAttribute('aria-pressed')"), 'false');
    await click('#mute');
    assert.equal(await page("document.getElementById('mute').getAttribute('aria-pressed')"), 'true');
    await visit();
    await page(countTones);
    assert.equal(await page("document.getElementById('mute').getAttribute('aria-pressed')"), 'true', 'muted after a reload');
    await page(`guessPage.start('${P.program}')`);
    await waitFor('the menu prompt', (r) => r[P.promptRow - 1] === '-');
    await type('€');  // a character the code page lacks: a beep
    await waitFor('the beep', async () => (await page('guessPage.beeps')) === 1);
    assert.equal(await page('tones'), 0, 'muted: no tone');
    await click('#mute');
    await sleep(150);  // beeps in a row sound as one
    await type('€');
    await waitFor('the second beep', async () => (await page('guessPage.beeps')) === 2);
    assert.equal(await page('tones'), 1, 'sound on: a tone');
    await click('#mute');  // left muted for the tests after it, which beep

    // The favicon and the home-screen icons: PNGs drawn from the logo, square.
    const icon = await page("document.querySelector('link[rel=icon]').href");
    const manifest = await (await fetch(await page("document.querySelector('link[rel=manifest]').href"))).json();
    for (const [href, size] of [[icon, 32], ...manifest.icons.map((i) => [new URL(i.src, `${base}/`).href, Number(i.sizes.split('x')[0])])]) {
      const r = await fetch(href);
      assert.equal(r.status, 200, href);
      const png = decodePng(Buffer.from(await r.arrayBuffer()));
      assert.deepEqual([png.width, png.height], [size, size], href);
      const colours = new Set();
      for (let i = 0; i < png.pixels.length; i += 4) colours.add((png.pixels[i] << 16) | (png.pixels[i + 1] << 8) | png.pixels[i + 2]);
      assert.ok(colours.size > 20, `${href}: a picture, ${colours.size} colours`);
    }
    assert.equal(manifest.display, 'standalone');
    assert.ok(manifest.start_url);
  });

  const noScript = 'without JavaScript: the notice, and nothing else runs';
  test(noScript, needs(noScript, ['devtools'], 'scripts turned off for one page'), async () => {
    await engine.send('Emulation.setScriptExecutionDisabled', { value: true });
    await engine.goto(`${base}/index.html`);
    const text = await page('document.body.innerText');
    await engine.send('Emulation.setScriptExecutionDisabled', { value: false });
    assert.match(text, /Turn JavaScript on/);
  });

  const status = () => page("document.getElementById('status').textContent");
  test('plain words for a page opened from a file', async () => {
    await visit(`file://${join(SITE, 'index.html')}`);
    assert.match(await status(), /opened from a file.*web server.*python3 -m http\.server/);
    await click(`#chooser [data-program="${P.program}"]`);
    await sleep(200);
    assert.equal(await page('guessPage.state'), 'choosing');
    assert.match(await status(), /web server/);
  });

  const noWasm = 'plain words for a browser without WebAssembly';
  test(noWasm, needs(noWasm, ['preload']), async () => {
    const removed = await engine.preload('delete window.WebAssembly;');
    try {
      await visit(`${base}/index.html?program=${P.program}`);
      assert.match(await status(), /cannot run the programs: it has no WebAssembly/);
      assert.equal(await page('guessPage.state'), 'choosing');
    } finally {
      await removed();
    }
  });

  test('another program chosen while one runs ends it and starts the other', async () => {
    await open(P.program);
    await waitFor('the menu prompt', (r) => r[P.promptRow - 1] === '-');
    await type('12');
    const other = EDITIONS.find((t) => t.program !== P.program);
    await click(`#chooser [data-program="${other.program}"]`);
    await waitFor(`guess_${other.program}'s menu`, (r, s) => s.state === 'running' && r[other.promptRow - 1] === '-' && r[0] === other.title);
    assert.equal(await page('guessPage.program'), other.program);
  });
});

const offline = 'offline: a visit keeps the files, a new build replaces them, and a program starts with the server gone and the network off';
test(offline, needs(offline, ['devtools'], "the network turned off, the service worker's bypass"), async () => {
  // A copy of the site on a server of its own, so that a "new build" can be made of it.
  const folder = mkdtempSync(join(tmpdir(), 'guess-site-'));
  cpSync(SITE, folder, { recursive: true });
  const port = await freePort();
  const own = spawn('python3', ['-m', 'http.server', String(port), '--bind', '127.0.0.1', '--directory', folder], { stdio: 'ignore' });
  const at = `http://127.0.0.1:${port}/index.html`;
  try {
    for (let i = 0; ; ++i) {
      try {
        if ((await fetch(at)).ok) break;
      } catch (e) {
        if (i > 100) throw e;
      }
      await sleep(50);
    }
    await engine.send('Network.setBypassServiceWorker', { bypass: false });
    await engine.goto(at);
    await page('navigator.serviceWorker.ready.then(() => true)');
    const first = await page('caches.keys()');
    assert.equal(first.length, 1);
    // The next build: another version of the worker. A page that showed the old copy loads anew.
    await engine.goto(at);
    assert.ok(await page('!!navigator.serviceWorker.controller'), 'the page from the kept copy');
    await page('window.before = true');
    // The page's own look for a new worker done first, so that the one below is not joined to it.
    await page('navigator.serviceWorker.getRegistration().then((r) => r.update()).then(() => true)');
    // Put in place whole, as a deploy should: the browser looks for a new worker on its own after a
    // visit, and a look between a write's truncation and its bytes finds an empty script, which is a
    // worker that installs and waits behind the old one while the page is open.
    const sw = join(folder, 'sw.js');
    const next = join(folder, 'sw.js.next');
    writeFileSync(next, readFileSync(sw, 'utf8').replace(/const CACHE = '[^']*'/, "const CACHE = 'guess-nextbuild'"));
    // Later than the copy by whole seconds, which is all that the server's Last-Modified tells.
    const later = new Date(Date.now() + 5000);
    utimesSync(next, later, later);
    renameSync(next, sw);
    let loaded = false;
    const off = engine.on('Page.loadEventFired', () => {
      loaded = true;
      off();
    });
    // A look of the browser's own that read the old script may have this one joined to it: looked
    // for again each second until the page has loaded anew.
    for (const until = Date.now() + 10000; !loaded && Date.now() < until; await sleep(1000)) {
      await page('navigator.serviceWorker.getRegistration().then((r) => r.update()).then(() => true)').catch(() => {});
    }
    off();
    assert.equal(await page('window.before === true'), false, `the page loaded anew; ${JSON.stringify(await page(`
      navigator.serviceWorker.getRegistration().then(async (r) => ({ keys: await caches.keys(), installing: !!r.installing,
        waiting: !!r.waiting, active: r.active && r.active.state, controller: !!navigator.serviceWorker.controller }))`))}`);
    assert.deepEqual(await page('caches.keys()'), ['guess-nextbuild'], 'the old copy is gone');
    // The server gone and the network off: the program from the kept copy.
    own.kill();
    await new Promise((r) => own.once('exit', r));
    await engine.send('Network.emulateNetworkConditions', { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
    await engine.goto(`${at}?program=${P.program}`);
    await waitFor('the menu prompt offline', (r, s) => s.state === 'running' && r[P.promptRow - 1] === '-' && r[0] === P.title);
  } finally {
    own.kill();
    rmSync(folder, { recursive: true, force: true });
    await engine.send('Network.emulateNetworkConditions', { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
    await engine.send('Network.setBypassServiceWorker', { bypass: true });
  }
});

describe("a phone's keyboard", () => {
  const name = 'composed text is typed when committed, a cancelled composition types nothing, a long insert stops at 255';
  test(name, needs(name, ['devtools'], "an input method's composition"), async () => {
    await open(P.program);
    await waitFor('the menu prompt', (r) => r[P.promptRow - 1] === '-');
    await tap('#picture');
    const compose = (text) => engine.send('Input.imeSetComposition', { text, selectionStart: text.length, selectionEnd: text.length });
    // A word composed letter by letter: nothing reaches the program until it is committed.
    await compose('P');
    await compose('Pe');
    await compose('Pel');
    await sleep(200);
    assert.equal(await row(P.promptRow), '-', 'nothing typed while composing');
    await engine.send('Input.insertText', { text: 'Pelé' });
    await waitFor('the committed word', (r) => r[P.promptRow - 1] === '-Pelé');
    // Cancelled: the composition emptied, then ended.
    await compose('xy');
    await compose('');
    await engine.send('Input.insertText', { text: '' });
    await sleep(200);
    assert.equal(await row(P.promptRow), '-Pelé', 'a cancelled composition types nothing');
    // The soft keyboard's Backspace on a line with text: the field's delete as the key.
    await engine.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', key: 'Unidentified', windowsVirtualKeyCode: 229 });
    await page("document.getElementById('typing').dispatchEvent(new InputEvent('beforeinput', { inputType: 'deleteContentBackward', cancelable: true, bubbles: true }))");
    await waitFor('the erased letter', (r) => r[P.promptRow - 1] === '-Pel');
    // A pasted or suggested run of text: 255 characters in the line, a beep for each one more.
    const beeps = await page('guessPage.beeps');
    await softType('8'.repeat(300).replace(/^/, 'x'));
    await waitFor('the full line', (r) => r.slice(P.promptRow - 1).join('').length === 256);
    assert.equal(await page('guessPage.beeps') - beeps, 301 - 252);
  });
});

const landscape = 'a phone turned to landscape: the screen and the keys under it fit the window together, crisp';
test(landscape, needs(landscape, ['touch', 'dpr']), async () => {
  await engine.setView({ width: 844, height: 390, dpr: 3, mobile: true, touch: true });
  try {
    await engine.goto(`${base}/index.html?program=${P.program}`);
    await waitFor('the menu prompt', (r) => r[P.promptRow - 1] === '-');
    const f = await page(`(() => { const r = document.getElementById('screen').getBoundingClientRect();
      const k = document.getElementById('keys').getBoundingClientRect();
      return { width: r.width, height: r.height, bottom: r.bottom, keysTop: k.top, keysHeight: k.height,
               w: document.getElementById('text').width, vh: innerHeight, dpr: devicePixelRatio }; })()`);
    assert.ok(f.keysHeight > 0 && f.keysTop >= f.bottom - 0.5, `the keys under the screen: ${JSON.stringify(f)}`);
    assert.ok(f.height + f.keysHeight <= f.vh + 0.5, `screen and keys in one view: ${JSON.stringify(f)}`);
    assert.ok(f.width * f.dpr >= f.w,
      `${f.width * f.dpr} device px for ${f.w} PC px`);
  } finally {
    await desktop();
  }
});
