// The three browser engines behind one small interface, so that a test says
// what a player does (a key, a click, a tap, a window, a zoom) and not how an
// engine is told: Chromium over the DevTools protocol and Firefox over
// WebDriver BiDi, both through puppeteer-core; WebKitGTK's MiniBrowser
// through WebKitWebDriver with selenium-webdriver, on a virtual X display of
// its own (which also takes real X key presses from xdotool). Nothing here
// downloads a browser: each is the machine's own.
//   GUESS_WEB_ENGINE   chromium (the default), firefox or webkit
//   GUESS_WEB_PORTS    the TCP ports the tests may take, "first-last"
//   GUESS_WEB_DISPLAYS the X displays the tests may take, "first-last"
import { execFile, spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

import { decodePng } from '../tools/png.mjs';

export const ENGINE = process.env.GUESS_WEB_ENGINE || 'chromium';
export const ENGINES = ['chromium', 'firefox', 'webkit'];
if (!ENGINES.includes(ENGINE)) throw new Error(`GUESS_WEB_ENGINE: ${ENGINE} is none of ${ENGINES.join(', ')}`);

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const asRoot = process.getuid && process.getuid() === 0;

// The clients, from the folder that `npm ci` filled from the lock (the test
// command's set-up does it, see web/CMakeLists.txt), or from beside this file.
async function client(name) {
  const roots = [process.env.GUESS_WEB_TEST_DEPS, new URL('.', import.meta.url).pathname].filter(Boolean);
  for (const root of roots) {
    try {
      const require = createRequire(join(root, 'package.json'));
      const m = await import(pathToFileURL(require.resolve(name)));
      return m.default || m;
    } catch (e) {
      if (e.code !== 'MODULE_NOT_FOUND' && e.code !== 'ERR_MODULE_NOT_FOUND') throw e;
    }
  }
  throw new Error(`${name} is not installed: run npm ci --ignore-scripts in web/tests (or set GUESS_WEB_TEST_DEPS)`);
}

function range(variable, fallback) {
  const [first, last] = (process.env[variable] || fallback).split('-').map(Number);
  return { first, last: last ?? first };
}

async function portFree(port) {
  return new Promise((resolve) => {
    const s = createServer().once('error', () => resolve(false)).listen(port, '127.0.0.1', () => s.close(() => resolve(true)));
  });
}

// A free port of the range given to the tests; several at once get different ones.
const taken = new Set();
export async function freePort() {
  const { first, last } = range('GUESS_WEB_PORTS', '18000-18999');
  const span = last - first + 1, start = Math.floor(Math.random() * span);
  for (let i = 0; i < span; ++i) {
    const port = first + ((start + i) % span);
    if (!taken.has(port) && (await portFree(port))) {
      taken.add(port);
      return port;
    }
  }
  throw new Error(`no free port in ${process.env.GUESS_WEB_PORTS}`);
}

// A virtual X display of its own, large enough for a 2600 x 1900 window.
async function startXvfb() {
  const { first, last } = range('GUESS_WEB_DISPLAYS', '90-119');
  for (let n = first; n <= last; ++n) {
    if (existsSync(`/tmp/.X${n}-lock`) || existsSync(`/tmp/.X11-unix/X${n}`)) continue;
    const child = spawn('Xvfb', [`:${n}`, '-screen', '0', '3840x2880x24', '-nolisten', 'tcp'], { stdio: 'ignore' });
    const gone = new Promise((r) => child.once('exit', () => r(true)));
    // Ours once its lock names our server: a run starting beside this one may have taken the number
    // first, and its socket is there before our server has found that out and left.
    const ours = () => {
      try {
        return Number(readFileSync(`/tmp/.X${n}-lock`, 'utf8').trim()) === child.pid;
      } catch (e) {
        return false;
      }
    };
    for (let i = 0; i < 100; ++i) {
      if (existsSync(`/tmp/.X11-unix/X${n}`) && ours()) return { display: `:${n}`, child };
      if (await Promise.race([gone, sleep(50).then(() => false)])) break;  // taken meanwhile: the next one
    }
    child.kill();
  }
  throw new Error(`no free X display in ${process.env.GUESS_WEB_DISPLAYS || '90-119'}`);
}

// Processor time (seconds) used so far by a process and every process below it (Linux).
export function processorTime(rootPid) {
  const procs = new Map();
  for (const d of readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const st = readFileSync(`/proc/${d}/stat`, 'utf8');
      const f = st.slice(st.lastIndexOf(')') + 2).split(' ');
      procs.set(d, { parent: f[1], ticks: Number(f[11]) + Number(f[12]) });
    } catch (e) { /* gone meanwhile */ }
  }
  const mine = new Set([String(rootPid)]);
  for (let grew = true; grew;) {
    grew = false;
    for (const [pid, p] of procs) {
      if (!mine.has(pid) && mine.has(p.parent)) {
        mine.add(pid);
        grew = true;
      }
    }
  }
  let ticks = 0;
  for (const pid of mine) ticks += procs.get(pid)?.ticks || 0;
  return ticks / 100;  // clock ticks of 10 ms
}

// A view the engine cannot be driven to.
export class Unsupported extends Error {}

// Key codes the browser reports beside the key's name (for the DevTools protocol).
const CODES = {
  Enter: 13, Backspace: 8, Tab: 9, Escape: 27, ' ': 32, PageUp: 33, PageDown: 34, End: 35, Home: 36,
  ArrowLeft: 37, ArrowUp: 38, ArrowRight: 39, ArrowDown: 40, Insert: 45, Delete: 46, Pause: 19,
  ...Object.fromEntries(Array.from({ length: 12 }, (_, i) => [`F${i + 1}`, 112 + i])),
};

// WebDriver's code points for the keys that have a name.
const WEBDRIVER_KEYS = {
  Backspace: '\uE003', Tab: '\uE004', Enter: '\uE007', Shift: '\uE008', Control: '\uE009', Alt: '\uE00A',
  Pause: '\uE00B', Escape: '\uE00C', PageUp: '\uE00E', PageDown: '\uE00F', End: '\uE010', Home: '\uE011',
  ArrowLeft: '\uE012', ArrowUp: '\uE013', ArrowRight: '\uE014', ArrowDown: '\uE015', Insert: '\uE016', Delete: '\uE017',
  ...Object.fromEntries(Array.from({ length: 12 }, (_, i) => [`F${i + 1}`, String.fromCharCode(0xe031 + i)])),
};

class Engine {
  constructor(name) {
    this.name = name;
    this.errors = [];  // uncaught exceptions of the page
    this.view = { width: 1280, height: 900, dpr: 1, mobile: false, touch: false };
    this.zoomFactor = 1;
  }
}

// Chromium: puppeteer's own launch, and a DevTools session of the page for
// the protocol's finer tools (the tests that only Chromium can be driven for).
class Chromium extends Engine {
  static async launch() {
    const puppeteer = await client('puppeteer-core');
    const e = new Chromium('chromium');
    e.browser = await puppeteer.launch({
      executablePath: process.env.GUESS_CHROMIUM || '/usr/bin/chromium', headless: true, pipe: true, defaultViewport: null,
      protocolTimeout: 60000,
      args: ['--no-first-run', '--no-default-browser-check', '--disable-extensions', '--disable-background-networking',
        '--disable-component-update', '--disable-sync', '--mute-audio', '--disable-dev-shm-usage', '--disable-quic',
        '--autoplay-policy=no-user-gesture-required', '--window-size=1280,900', '--force-device-scale-factor=1',
        '--hide-scrollbars', ...(asRoot ? ['--no-sandbox'] : [])],
    });
    e.page = (await e.browser.pages())[0] || (await e.browser.newPage());
    e.page.on('pageerror', (err) => e.errors.push(err.message));
    e.cdp = await e.page.createCDPSession();
    await e.cdp.send('Page.enable');
    await e.setView(e.view);
    await e.cdp.send('Network.enable');
    // The page's offline copy only where a test asks for it: the others see the server.
    await e.cdp.send('Network.setBypassServiceWorker', { bypass: true });
    return e;
  }

  get pid() { return this.browser.process().pid; }
  send(method, params = {}) { return this.cdp.send(method, params); }
  on(event, handler) { this.cdp.on(event, handler); return () => this.cdp.off(event, handler); }

  async goto(url) { await this.page.goto(url, { waitUntil: 'load', timeout: 20000 }); }
  eval(expression) { return this.page.evaluate(expression); }
  async preload(source) {
    const { identifier } = await this.send('Page.addScriptToEvaluateOnNewDocument', { source });
    return () => this.send('Page.removeScriptToEvaluateOnNewDocument', { identifier });
  }

  async key(key, { shift = false, ctrl = false, alt = false, repeat = false } = {}) {
    const modifiers = (alt ? 1 : 0) | (ctrl ? 2 : 0) | (shift ? 8 : 0);
    const single = Array.from(key).length === 1;
    const text = key === 'Enter' ? '\r' : single && !ctrl && !alt ? key : undefined;
    const vk = CODES[key] ?? (single ? key.toUpperCase().charCodeAt(0) : 0);
    await this.send('Input.dispatchKeyEvent', {
      type: text ? 'keyDown' : 'rawKeyDown', key, modifiers, windowsVirtualKeyCode: vk, text, unmodifiedText: text,
      autoRepeat: repeat,
    });
    await this.send('Input.dispatchKeyEvent', { type: 'keyUp', key, modifiers, windowsVirtualKeyCode: vk });
  }

  async mouseClick(x, y) {
    for (const type of ['mousePressed', 'mouseReleased'])
      await this.send('Input.dispatchMouseEvent', { type, x, y, button: 'left', clickCount: 1 });
  }

  async touchTap(x, y) {
    await this.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }] });
    await this.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  }

  // What a phone's keyboard sends: a key of no name (229), then the text it inserts.
  async softText(piece) {
    await this.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', key: 'Unidentified', windowsVirtualKeyCode: 229 });
    await this.send('Input.insertText', { text: piece });
    await this.send('Input.dispatchKeyEvent', { type: 'keyUp', key: 'Unidentified', windowsVirtualKeyCode: 229 });
  }

  async setView({ width, height, dpr = 1, mobile = false, touch = false }) {
    await this.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: dpr, mobile });
    await this.send('Emulation.setTouchEmulationEnabled', touch ? { enabled: true, maxTouchPoints: 5 } : { enabled: false });
    this.view = { width, height, dpr, mobile, touch };
    this.zoomFactor = 1;
  }

  // A shot of a part of the page (CSS pixels), in the device's pixels.
  async shot(clip) {
    const { data } = await this.send('Page.captureScreenshot', { format: 'png', clip: { ...clip, scale: 1 } });
    return decodePng(Buffer.from(data, 'base64'));
  }

  async close() {
    await Promise.race([this.browser.close(), sleep(5000)]).catch(() => {});
    try { this.browser.process()?.kill('SIGKILL'); } catch (e) { /* gone */ }
  }
}

// Firefox ESR over WebDriver BiDi. Touch is a preference of the profile, so
// a touch screen is another launch of the browser.
class Firefox extends Engine {
  static async launch(touch = false) {
    const e = new Firefox('firefox');
    await e.start(touch);
    return e;
  }

  async start(touch) {
    const puppeteer = await client('puppeteer-core');
    const prefs = {
      'media.autoplay.default': 0, 'media.volume_scale': '0.0', 'browser.sessionstore.resume_from_crash': false,
      // As in Chromium (its bypass), the page's offline copy stays out of the tests: they see the server.
      'dom.serviceWorkers.enabled': false,
      ...(touch ? { 'dom.w3c_touch_events.enabled': 1, 'ui.primaryPointerCapabilities': 1, 'ui.allPointerCapabilities': 1 }
        : { 'dom.w3c_touch_events.enabled': 0 }),
    };
    this.browser = await puppeteer.launch({
      browser: 'firefox', executablePath: process.env.GUESS_FIREFOX || '/usr/bin/firefox-esr', headless: true,
      defaultViewport: null, protocolTimeout: 60000, extraPrefsFirefox: prefs,
    });
    this.touchProfile = touch;
    this.page = (await this.browser.pages())[0] || (await this.browser.newPage());
    this.page.on('pageerror', (err) => this.errors.push(err.message));
    await this.page.setViewport({ width: this.view.width, height: this.view.height, deviceScaleFactor: this.view.dpr,
      isMobile: this.view.mobile, hasTouch: this.view.touch });
  }

  get pid() { return this.browser.process().pid; }
  async goto(url) { await this.page.goto(url, { waitUntil: 'load', timeout: 20000 }); }
  eval(expression) { return this.page.evaluate(expression); }
  async preload(source) {
    const id = await this.page.evaluateOnNewDocument(source);
    return () => this.page.removeScriptToEvaluateOnNewDocument(id.identifier);
  }

  async key(key, { shift = false, ctrl = false, alt = false } = {}) {
    const held = [shift && 'Shift', ctrl && 'Control', alt && 'Alt'].filter(Boolean);
    for (const m of held) await this.page.keyboard.down(m);
    await this.page.keyboard.down(key);
    await this.page.keyboard.up(key);
    for (const m of held.reverse()) await this.page.keyboard.up(m);
  }

  mouseClick(x, y) { return this.page.mouse.click(x, y); }
  touchTap(x, y) { return this.page.touchscreen.tap(x, y); }
  async setView({ width, height, dpr = 1, mobile = false, touch = false }) {
    this.view = { width, height, dpr, mobile, touch };
    this.zoomFactor = 1;
    if (touch !== this.touchProfile) {
      await this.browser.close();
      await this.start(touch);
      return;
    }
    await this.page.setViewport({ width, height, deviceScaleFactor: dpr, isMobile: mobile, hasTouch: touch });
  }

  async shot(clip) {
    return decodePng(Buffer.from(await this.page.screenshot({ clip, type: 'png' })));
  }

  async close() {
    await Promise.race([this.browser.close(), sleep(5000)]).catch(() => {});
    try { this.browser.process()?.kill('SIGKILL'); } catch (e) { /* gone */ }
  }
}

// WebKitGTK: MiniBrowser driven by WebKitWebDriver on a display of its own.
// It emulates neither touch nor device pixels; its zoom is the browser's
// own (Ctrl and + as a player presses them, sent as X keys).
class WebKit extends Engine {
  static async launch() {
    const { Builder, Capabilities } = await client('selenium-webdriver');
    const e = new WebKit('webkit');
    e.x = await startXvfb();
    e.port = await freePort();
    e.profile = mkdtempSync(join(tmpdir(), 'guess-webkit-'));
    e.env = { ...process.env, DISPLAY: e.x.display, HOME: e.profile, XDG_CACHE_HOME: join(e.profile, 'cache'),
      XDG_DATA_HOME: join(e.profile, 'data'), XDG_CONFIG_HOME: join(e.profile, 'config'), GDK_BACKEND: 'x11' };
    delete e.env.WAYLAND_DISPLAY;
    e.driver = spawn(process.env.GUESS_WEBKIT_DRIVER || 'WebKitWebDriver', [`--port=${e.port}`, '--host=127.0.0.1'],
      { stdio: 'ignore', env: e.env });
    for (let i = 0; await portFree(e.port); ++i) {
      if (i > 200) throw new Error('WebKitWebDriver did not start');
      await sleep(25);
    }
    const binary = process.env.GUESS_MINIBROWSER || '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
    const caps = new Capabilities({ browserName: 'MiniBrowser',
      'webkitgtk:browserOptions': { binary, args: ['--automation', '--autoplay-policy=allow'] } });
    e.wd = await new Builder().usingServer(`http://127.0.0.1:${e.port}`).withCapabilities(caps).build();
    await e.wd.manage().setTimeouts({ script: 30000, pageLoad: 20000 });
    await e.setView(e.view);
    return e;
  }

  get pid() { return this.driver.pid; }

  async goto(url) {
    await this.wd.get(url);
    await this.catchErrors();
  }

  // Uncaught exceptions, kept by the page itself (WebDriver gives no log of them), and a count
  // of the input events it has seen: WebDriver's actions end before the page has them.
  async catchErrors() {
    await this.wd.executeScript(`if (!window.__errors) { window.__errors = []; window.__input = { click: 0, keyup: 0 };
      addEventListener('error', (e) => __errors.push(String(e.message)));
      for (const t of ['click', 'keyup']) addEventListener(t, () => ++__input[t], true); }`);
  }

  // Performs actions, then waits (a little at most) until the page has seen `count` more `type` events.
  async act(type, count, actions) {
    const seen = () => this.wd.executeScript(`return window.__input ? __input.${type} : -1`).catch(() => -1);
    const before = await seen();
    await actions.perform();
    if (before < 0) return;
    for (let i = 0; i < 100; ++i) {
      const now = await seen();
      if (now < 0 || now >= before + count) return;  // a new page, or all seen
      await sleep(10);
    }
  }

  async eval(expression) {
    const r = await this.wd.executeAsyncScript(`const done = arguments[arguments.length - 1];
      Promise.resolve().then(() => (0, eval)(arguments[0]))
        .then((v) => done({ value: v === undefined ? null : v }), (e) => done({ error: e && e.stack ? String(e) + ' at ' + e.stack : String(e) }));`,
    expression);
    if (r && r.error) throw new Error(`${expression}: ${r.error}`);
    return r ? r.value : null;
  }

  async key(key, { shift = false, ctrl = false, alt = false } = {}) {
    const held = [shift && WEBDRIVER_KEYS.Shift, ctrl && WEBDRIVER_KEYS.Control, alt && WEBDRIVER_KEYS.Alt].filter(Boolean);
    const k = WEBDRIVER_KEYS[key] || key;
    let a = this.wd.actions({ async: true });
    for (const m of held) a = a.keyDown(m);
    a = a.keyDown(k).keyUp(k);
    for (const m of held.reverse()) a = a.keyUp(m);
    await this.act('keyup', 1 + held.length, a);
  }

  async mouseClick(x, y) {
    const { Origin } = await client('selenium-webdriver');
    await this.act('click', 1, this.wd.actions({ async: true }).move({ x: Math.round(x), y: Math.round(y), origin: Origin.VIEWPORT })
      .press().release());
  }

  // A click on an element as WebDriver makes one: at its centre, in view.
  async clickElement(selector) {
    const { By } = await client('selenium-webdriver');
    const element = await this.wd.findElement(By.css(selector));
    await this.act('click', 1, { perform: () => element.click() });
  }

  // The MiniBrowser window's id on the display.
  async window() {
    if (!this.windowId) this.windowId = (await this.xdotool('search', '--onlyvisible', '--class', 'MiniBrowser')).split('\n').pop();
    return this.windowId;
  }

  xdotool(...args) {
    return new Promise((resolve, reject) => execFile('xdotool', args, { env: this.env }, (err, out) =>
      (err ? reject(err) : resolve(out.trim()))));
  }

  // Keys as an X keyboard types them: to the focused window, through XTEST.
  async xkeys(...keys) {
    await this.xdotool('windowfocus', '--sync', await this.window());
    for (const k of keys) await this.xdotool('key', '--delay', '30', k);
  }

  async setView({ width, height, dpr = 1, mobile = false, touch = false }) {
    if (dpr !== 1 || touch) throw new Unsupported('WebKitGTK emulates no device pixel ratio and no touch');
    if (this.zoomFactor !== 1) await this.zoom(1);
    // The window's size less its toolbar is the page's; a few tries, as the toolbar's height is learnt.
    // A window still taking its last size (one larger than the display, say) can report an outer size
    // below the inner one for a moment, or none: no toolbar is counted then, and the next try mends it.
    // On a busy machine the page learns the window's new size a moment after the window has it, and
    // the driver can fail to read a script's result: both are waited for, briefly.
    const sizes = async () => {
      for (let i = 0; ; ++i) {
        try {
          return await this.wd.executeScript('return [innerWidth, innerHeight, outerWidth, outerHeight]');
        } catch (e) {
          if (i === 4) throw e;
          await sleep(100);
        }
      }
    };
    for (let i = 0; i < 6; ++i) {
      const [iw, ih, ow, oh] = await sizes();
      const chrome = [ow - iw, oh - ih].map((d) => (Number.isFinite(d) && d > 0 ? Math.round(d) : 0));
      const rect = { x: 0, y: 0, width: width + chrome[0], height: height + chrome[1] };
      await this.wd.manage().window().setRect(rect).catch((e) => {
        throw new Error(`${e.message}: ${JSON.stringify(rect)} for the page ${iw} x ${ih} in ${ow} x ${oh}`);
      });
      // The window as it came out (it has a least size), and the page that it should hold.
      const got = await this.wd.manage().window().getRect();
      const want = [got.width - chrome[0], got.height - chrome[1]];
      let w, h;
      for (const end = Date.now() + 3000; ; await sleep(50)) {
        [w, h] = await sizes();
        if ((w === want[0] && h === want[1]) || Date.now() > end) break;
      }
      if (w === width && h === height) break;
    }
    this.view = { width, height, dpr, mobile, touch };
  }

  // The browser's own zoom levels: 20 % a step, from 58 % (its lowest) to 299 %.
  zoomSteps() { return [-3, -2, -1, 0, 1, 2, 3, 4, 5, 6].map((k) => 1.2 ** k); }

  // Zooms to the nearest of its levels by Ctrl and + or -, as a player does; gives the level.
  async zoom(z) {
    const want = Math.round(Math.log(z) / Math.log(1.2)), now = Math.round(Math.log(this.zoomFactor) / Math.log(1.2));
    const keys = [];
    if (want === 0) keys.push('ctrl+0');
    else for (let k = now; k !== want; k += want > k ? 1 : -1) keys.push(want > k ? 'ctrl+plus' : 'ctrl+minus');
    if (keys.length) await this.xkeys(...keys);
    this.zoomFactor = 1.2 ** want;
    // The zoom is done when the page's CSS width is the window's over the level.
    const target = Math.round(this.view.width / this.zoomFactor);
    for (let i = 0; i < 100; ++i) {
      if (Math.abs((await this.eval('innerWidth')) - target) <= 1) return this.zoomFactor;
      await sleep(30);
    }
    throw new Error(`the zoom to ${this.zoomFactor} did not reach the page`);
  }

  // The window's shot (device pixels), cut to the clip (CSS pixels at the zoom).
  async shot(clip) {
    // What the page painted last: WebDriver's shot does not wait for the next frame.
    await this.eval('new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r(true))))');
    const whole = decodePng(Buffer.from(await this.wd.takeScreenshot(), 'base64'));
    const z = whole.width / (await this.eval('innerWidth'));
    const x0 = Math.round(clip.x * z), y0 = Math.round(clip.y * z);
    const w = Math.round(clip.width * z), h = Math.round(clip.height * z);
    const pixels = new Uint8Array(w * h * 4);
    for (let y = 0; y < h; ++y) pixels.set(whole.pixels.subarray(((y0 + y) * whole.width + x0) * 4, ((y0 + y) * whole.width + x0 + w) * 4), y * w * 4);
    return { width: w, height: h, pixels };
  }

  async close() {
    await Promise.race([this.wd.quit(), sleep(5000)]).catch(() => {});
    this.driver.kill();
    this.x.child.kill();
    rmSync(this.profile, { recursive: true, force: true });
  }
}

// Firefox's and Chromium's zoom, as the window's device pixels staying while
// its CSS pixels shrink: the levels their menus step through.
for (const E of [Chromium, Firefox]) {
  E.prototype.zoomSteps = () => [0.5, 0.67, 0.8, 0.9, 1, 1.1, 1.25, 1.5, 1.75, 2, 2.5, 3];
  E.prototype.zoom = async function zoom(z) {
    const base = { width: this.view.width * this.zoomFactor, height: this.view.height * this.zoomFactor };
    await this.setView({ width: Math.round(base.width / z), height: Math.round(base.height / z), dpr: z });
    this.zoomFactor = z;
    return z;
  };
}

export async function launch(name = ENGINE) {
  return { chromium: Chromium, firefox: Firefox, webkit: WebKit }[name].launch();
}
