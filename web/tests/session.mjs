// What every page test file shares: the site served from a local server
// (which can also serve it with one file missing, cut short or corrupted),
// one browser of the engine under test, the editions' texts as their golden
// dumps record them, and the helpers that play the page as a person does.
import assert from 'node:assert/strict';
import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { dirname, extname, join, normalize } from 'node:path';
import { after, before } from 'node:test';
import { fileURLToPath } from 'node:url';

import { ENGINE, freePort, launch, Unsupported } from './engines.mjs';
import { KNOWN_FAILING } from './known_failing.mjs';

export { ENGINE, freePort, Unsupported };
export const here = dirname(fileURLToPath(import.meta.url));
export const SITE = process.env.GUESS_WEB_SITE || join(here, '../../build-web/site');
export const LOGO = process.env.GUESS_WEB_LOGO || join(SITE, '../drive_a/LOGO.BMP');
export const VIEW = { width: 1280, height: 900 };
export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
export const number = (n) => ` ${n} `;  // the list format: sign position, digits, a blank

// Code page 437's upper half, for the dumps' \xNN bytes.
const CP437_HIGH = 'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀' +
  'αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0';
assert.equal(Array.from(CP437_HIGH).length, 128);

// An edition's record as its golden dump (tests/editions/guess_<letter>.txt) writes it.
function readDump(file) {
  const fields = {};
  for (const line of readFileSync(file, 'latin1').split('\n')) {
    const m = /^([a-z_0-9]+)(?:\[(\d+)\])? = (.*)$/.exec(line);
    if (!m) continue;
    let value = m[3];
    if (value.startsWith('"')) {
      value = JSON.parse(value.replace(/\\x([0-9a-fA-F]{2})/g, (_, h) => `\\u00${h}`))
        .replace(/[\u0080-\u00ff]/g, (c) => Array.from(CP437_HIGH)[c.charCodeAt(0) - 0x80]);
    } else if (value === 'true' || value === 'false') {
      value = value === 'true';
    } else if (/^-?\d+$/.test(value)) {
      value = Number(value);
    }
    if (m[2] !== undefined) (fields[m[1]] ||= [])[Number(m[2])] = value;
    else fields[m[1]] = value;
  }
  return fields;
}

// What the page shows of each edition, from its record: the rows as the
// screen holds them (blanks at a row's end dropped).
function fromRecord(program, r) {
  const rules = r.rules_lines;
  const farewell = r.farewell_lines.map((l) => l.trimEnd());
  const highlighted = r.highlight_row - 2;  // the farewell's lines start on row 2
  const gapped = r.farewell_lines[highlighted];
  const col = r.highlight_col - 1;
  const highlightRow = gapped.padEnd(col).slice(0, col) + r.highlight_text + gapped.slice(col + Array.from(r.highlight_text).length);
  let lastCredit = farewell.length - 1;
  while (farewell[lastCredit] === '') --lastCredit;
  return {
    program, record: r,
    // The title, a blank row, the rules' heading and rules, a blank row, the menu's heading, three items, the prompt.
    promptRow: 3 + rules.length + 1 + 1 + 3 + 1,
    title: r.title, guessPrompt: r.guess_prompt.trimEnd(), hintLower: r.hint_lower, hintHigher: r.hint_higher,
    hintShowsGuess: r.hint_shows_guess, winShowsSecret: r.win_shows_secret, winPrefix: r.win_prefix,
    winSuffix: r.win_suffix, namePrompt: r.name_prompt, menuHeading: r.menu_heading, menuItems: [r.menu_item_1, r.menu_item_2, r.menu_item_3],
    recordHeading: r.record_heading, recordOne: r.record_suffix_one, recordMany: r.record_suffix_many, noRecord: r.no_record,
    farewellLine: (name) => `${name}${r.farewell_name_suffix}${r.farewell_tail}`.trimEnd(),
    farewellRow4: highlightRow.trimEnd(), nameCol: r.highlight_col, nameLength: Array.from(r.highlight_text).length,
    firstRule: rules[0], lastRule: rules[rules.length - 1].trimEnd(),
    lastCreditRow: lastCredit + 2, lastCredit: farewell[lastCredit],
    logo: r.shows_logo, logoNotFound: r.logo_not_found,
    // What the screen holds after the end: the farewell, unless the program clears it or shows the logo.
    farewellStays: !r.clear_at_end && !r.shows_logo,
  };
}

// The editions of the build's list, in its order.
export const LISTED = [...readFileSync(join(SITE, 'editions.js'), 'utf8').matchAll(/program: '([a-z])'/g)].map((m) => m[1]);
export const EDITIONS = readdirSync(join(here, '../../tests/editions'))
  .map((f) => /^guess_([a-z])\.txt$/.exec(f)).filter(Boolean)
  .map((m) => fromRecord(m[1], readDump(join(here, '../../tests/editions', m[0]))));
export const edition = (program) => EDITIONS.find((t) => t.program === program);
// The edition the tests that need any plain one take: its farewell stays, it draws no logo.
export const PLAIN = EDITIONS.find((t) => t.farewellStays && !t.logo) || EDITIONS[0];
export const LOGO_EDITION = EDITIONS.find((t) => t.logo);

// The text mode's 16 colours, as the VGA's default registers show them.
export const TEXT_COLOURS = [0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
  0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff];

// The site, and the same site with one of its files broken:
//   /broken/<missing|truncated|corrupt>/<file>/...  serves that file so.
const TYPES = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript',
  '.css': 'text/css', '.wasm': 'application/wasm', '.png': 'image/png', '.webmanifest': 'application/manifest+json',
  '.json': 'application/json', '.data': 'application/octet-stream' };

export function broken(fault, file, body) {
  if (fault === 'truncated') return body.subarray(0, Math.floor(body.length / 2));
  if (fault === 'corrupt') {
    // The same length, a run in the middle overwritten: what a bad disk or proxy gives.
    const out = Buffer.from(body), from = Math.floor(out.length / 2), n = Math.min(256, Math.ceil(out.length / 4));
    for (let i = 0; i < n; ++i) out[from + i] ^= 0xa5;
    return out;
  }
  throw new Error(fault);
}

// Faults that are over: the file served whole again at the same address.
const healed = new Set();
export const heal = (fault, file) => healed.add(`${fault}/${file}`);

function serve(root) {
  return createServer((req, res) => {
    let path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    let fault = null;
    const m = /^\/broken\/(missing|truncated|corrupt)\/([^/]+)(\/.*)$/.exec(path);
    if (m) {
      fault = healed.has(`${m[1]}/${m[2]}`) ? null : { kind: m[1], file: m[2] };
      path = m[3];
    }
    if (path.endsWith('/')) path += 'index.html';
    const file = normalize(join(root, path));
    const leaf = path.split('/').pop();
    if (!file.startsWith(root) || !existsSync(file) || !statSync(file).isFile() || (fault && fault.kind === 'missing' && leaf === fault.file)) {
      res.writeHead(404, { 'Content-Type': 'text/plain' });
      res.end('not found');
      return;
    }
    let body = readFileSync(file);
    if (fault && leaf === fault.file) body = broken(fault.kind, leaf, body);
    res.writeHead(200, { 'Content-Type': TYPES[extname(file)] || 'application/octet-stream', 'Content-Length': body.length,
      'Cache-Control': 'no-store' });
    res.end(req.method === 'HEAD' ? undefined : body);
  });
}

export let engine, base;
let server;

before(async () => {
  const port = await freePort();
  server = serve(normalize(SITE));
  await new Promise((resolve) => server.listen(port, '127.0.0.1', resolve));
  base = `http://127.0.0.1:${port}`;
  engine = await launch();
  await engine.setView({ ...VIEW, dpr: 1 });
});

// A new browser, for the tests after one whose keys the browser itself acted on.
export async function relaunch() {
  await engine.close();
  engine = await launch();
  await engine.setView({ ...VIEW, dpr: 1 });
}

after(async () => {
  if (engine) await engine.close();
  if (server) await new Promise((r) => server.close(r));
  printSummary();
});

// Tests that an engine cannot be driven for, and tests known to fail on
// today's page: named with the reason, counted at the end.
const skipped = [], known = [];
const WHY = {
  devtools: 'only the DevTools protocol drives this',
  touch: 'WebKitGTK emulates no touch',
  dpr: 'WebKitGTK emulates no device pixel ratio',
  preload: 'WebDriver runs no script before the page\'s own',
  xkeys: 'real X keys reach only the browser on a display of its own (WebKitGTK\'s MiniBrowser)',
  paste: 'Firefox gives a paste event made by a script no clipboard data',
  softkeys: 'only the DevTools protocol types as a phone\'s keyboard does (a key of no name, then the text into the field)',
};

// The options of a test that needs `abilities` of the engine (with what
// for, when only the DevTools protocol has it); `name` for the known-failing list.
export function needs(name, abilities = [], what = '') {
  const missing = abilities.filter((a) => !engineCan(a));
  if (missing.length) {
    const why = missing.map((a) => (a === 'devtools' && what ? `${WHY[a]} (${what})` : WHY[a])).join('; ');
    skipped.push({ name, why });
    return { skip: why };
  }
  const k = KNOWN_FAILING.find((f) => f.engines.includes(ENGINE) && (f.test instanceof RegExp ? f.test.test(name) : f.test === name));
  if (k && !process.env.GUESS_WEB_RUN_KNOWN_FAILING) {
    const why = `on the known-failing list (known_failing.mjs; GUESS_WEB_RUN_KNOWN_FAILING=1 runs it): ${k.why}`;
    known.push({ name, why });
    return { skip: why };
  }
  return {};
}

const ABILITIES = {
  chromium: ['devtools', 'touch', 'dpr', 'preload', 'paste', 'softkeys'],
  firefox: ['touch', 'dpr', 'preload'],
  webkit: ['xkeys', 'paste'],
};
const engineCan = (a) => ABILITIES[ENGINE].includes(a);

function printSummary() {
  const file = process.argv[1] ? process.argv[1].split('/').pop() : '';
  console.log(`engine ${ENGINE} (${file}): ${skipped.length + known.length} skipped` +
    (known.length ? `, ${known.length} of them on the known-failing list` : ''));
  const reasons = new Map();
  for (const s of [...skipped, ...known]) reasons.set(s.why, [...(reasons.get(s.why) || []), s.name]);
  for (const [why, names] of reasons) console.log(`  skipped in ${ENGINE} (${names.length}), ${why}:\n    ${names.join('\n    ')}`);
}

// --- The page as a player uses it ---

export const page = (expr) => engine.eval(expr);
export const press = (key, mods = {}) => engine.key(key, mods);
export async function type(text) {
  for (const ch of text) await press(ch);
}
export const rows = () => page('guessPage.rows()');
export const row = async (n) => (await rows())[n - 1];

// Polls the page until ok(rows, page state) holds; fails with the screen on timeout.
export async function waitFor(what, ok, timeout = 10000) {
  const end = Date.now() + timeout;
  for (;;) {
    // null while the page is between two loads
    const s = await page("window.guessPage ? { rows: guessPage.rows(), state: guessPage.state, mode: guessPage.mode } : null")
      .catch(() => null) || { rows: [], state: 'between pages', mode: '' };
    if (s.rows.length && (await ok(s.rows, s))) return s.rows;
    if (Date.now() > end) assert.fail(`timed out waiting for ${what}; the screen (${s.state}, ${s.mode}):\n${s.rows.join('\n')}`);
    await sleep(20);
  }
}

// Goes to a page of the site and waits for its script to have run: an
// engine's driver may say the page has loaded a moment before its module has
// run (WebKitGTK's, on a busy machine).
export async function visit(url = `${base}/index.html`) {
  await engine.goto(url);
  const end = Date.now() + 10000;
  while (!(await page('typeof window.guessPage === "object"').catch(() => false))) {
    if (Date.now() > end) assert.fail(`the page's script never ran: ${await page('document.body.innerText').catch((e) => e.message)}`);
    await sleep(20);
  }
}

export async function open(program, options = {}) {
  await visit();
  await page(`guessPage.start(${JSON.stringify(program)}, ${JSON.stringify(options)})`);
}

export async function cellsOf(r, from, to) {
  return page(`Array.from({ length: ${to - from + 1} }, (_, i) => guessPage.cell(${r}, ${from} + i))`);
}

export function expectColour(cells, colour, blink, what) {
  cells.forEach((c, i) => {
    assert.equal(c.attr & 15, colour, `${what}: colour of cell ${i}`);
    assert.equal((c.attr & 0x80) !== 0, blink, `${what}: blink of cell ${i}`);
  });
}

// A shot of a part of the page (CSS pixels), in the device's pixels.
export const screenshot = (clip) => engine.shot(clip);
export const screenBox = () => page(`(() => { const r = document.getElementById('screen').getBoundingClientRect();
  return { x: r.x, y: r.y, width: r.width, height: r.height }; })()`);

// Waits until the page has the element (a page's modules may make it after the load).
export async function present(selector, timeout = 10000) {
  const end = Date.now() + timeout;
  while (!(await page(`!!document.querySelector(${JSON.stringify(selector)})`).catch(() => false))) {
    if (Date.now() > end) assert.fail(`no ${selector} on the page in ${timeout} ms`);
    await sleep(20);
  }
}

async function centre(selector) {
  await present(selector);
  return page(`(() => { const e = document.querySelector(${JSON.stringify(selector)});
    e.scrollIntoView({ block: 'nearest' });
    const r = e.getBoundingClientRect();
    return { x: r.x + r.width / 2, y: r.y + r.height / 2 }; })()`);
}

export async function click(selector) {
  if (engine.clickElement) {
    await present(selector);
    return engine.clickElement(selector);
  }
  const { x, y } = await centre(selector);
  await engine.mouseClick(x, y);
}

export async function tap(selector) {
  const { x, y } = await centre(selector);
  await engine.touchTap(x, y);
}

// A key of the row under the screen.
export const tapKey = (key) => tap(`#keys [data-key="${key}"]`);

// What a phone's keyboard types: a tap on the screen first, for the keyboard to be there.
export async function softType(text) {
  if (!(await page("document.activeElement === document.getElementById('typing')"))) await tap('#picture');
  for (const piece of /^[0-9]+$/.test(text) ? Array.from(text) : [text]) await engine.softText(piece);
}

// A phone in portrait: 390 x 844 CSS pixels, 3 device pixels to one, touch.
export const phone = () => engine.setView({ width: 390, height: 844, dpr: 3, mobile: true, touch: true });
export const desktop = () => engine.setView({ ...VIEW, dpr: 1 });

// Waits until the page has laid itself out for its window: the window's new
// size seen by the page and the screen's box the same over a few frames.
export async function settled(timeout = 5000) {
  const end = Date.now() + timeout;
  let last = '', same = 0;
  for (;;) {
    const now = JSON.stringify(await page(`new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => {
      const b = document.getElementById('screen').getBoundingClientRect();
      r([innerWidth, innerHeight, document.documentElement.clientWidth, b.x, b.y, b.width, b.height]); })))`));
    same = now === last ? same + 1 : 0;
    last = now;
    const wide = Math.round(engine.view.width / (ENGINE === 'webkit' ? engine.zoomFactor : 1));
    if (same >= 2 && Math.abs(JSON.parse(now)[0] - wide) <= 1) return JSON.parse(now);
    if (Date.now() > end) assert.fail(`the layout did not settle in ${timeout} ms: ${now}`);
  }
}
