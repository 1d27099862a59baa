// The loader: the program's files fetched and checked against the sizes and
// digests the build wrote (files.js) before they are used, each failure
// said in plain words naming the file within seconds; and the offline copy
// (a service worker).
import { FILE_SUMS } from './files.js';

const DEADLINE_MS = 8000;  // a file that has not arrived by then is reported

// Why a file could not be used, in words: a Error whose message names it.
class FileFault extends Error {
  constructor(file, why) {
    super(`${file} ${why}`);
    this.file = file;
  }
}

// files.js itself, checked for its shape: a changed one that still parses
// (its digests are text) must not make a whole file look broken.
const SUMS_FAULT = (() => {
  const entries = Object.entries(FILE_SUMS || {});
  const whole = ['guess.js', 'guess.wasm', 'main.js'].every((f) => f in FILE_SUMS) && entries.every(([f, s]) => /^[\w.-]+$/.test(f) && s &&
    Number.isSafeInteger(s.size) && s.size >= 0 && /^[0-9a-f]{64}$/.test(s.sha256));
  return whole ? null : new FileFault('files.js', 'arrived corrupted (its list of files is not as the build wrote it)');
})();
export const sumsFault = () => SUMS_FAULT;

async function sha256(bytes) {
  // Only a secure context (https, localhost) has the digest; elsewhere the size alone is checked.
  if (!globalThis.crypto || !crypto.subtle) return null;
  const d = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return Array.from(d, (b) => b.toString(16).padStart(2, '0')).join('');
}

// The bytes of one of the site's files, whole and as built, or a FileFault.
export async function fetchChecked(file) {
  if (SUMS_FAULT) throw SUMS_FAULT;
  const want = FILE_SUMS[file];
  const abort = new AbortController();
  const timer = setTimeout(() => abort.abort(), DEADLINE_MS);
  let bytes;
  try {
    const r = await fetch(file, { signal: abort.signal });
    if (!r.ok) throw new FileFault(file, `is missing on the server (${r.status} ${r.statusText})`.replace(' )', ')'));
    bytes = new Uint8Array(await r.arrayBuffer());
  } catch (e) {
    if (e instanceof FileFault) throw e;
    throw new FileFault(file, abort.signal.aborted ? `did not arrive within ${DEADLINE_MS / 1000} seconds`
                                                   : 'could not be fetched (no connection to the server)');
  } finally {
    clearTimeout(timer);
  }
  if (want) {
    if (bytes.length !== want.size) throw new FileFault(file, `arrived cut short or too long (${bytes.length} of ${want.size} bytes)`);
    const digest = await sha256(bytes);
    if (digest !== null && digest !== want.sha256) throw new FileFault(file, 'arrived corrupted (its contents differ from the build\'s)');
  }
  return bytes;
}

// The program's module: its loader script and its compiled WebAssembly,
// both checked, fetched once for every program and every start.
let program = null;
export function loadProgram() {
  if (!program) {
    program = (async () => {
      const [script, wasm] = await Promise.all([fetchChecked('guess.js'), fetchChecked('guess.wasm')]);
      let compiled;
      try {
        compiled = await WebAssembly.compile(wasm);
      } catch (e) {
        throw new FileFault('guess.wasm', 'is not a program this browser can run');
      }
      if (!window.GuessProgram) {
        const s = document.createElement('script');
        s.textContent = new TextDecoder().decode(script);
        document.head.appendChild(s);
      }
      if (typeof window.GuessProgram !== 'function') throw new FileFault('guess.js', 'did not start');
      return { factory: window.GuessProgram, compiled };
    })();
    program.catch(() => { program = null; });  // tried anew on the next start
  }
  return program;
}

// A new instance of the program, on the compiled module, with the page as its host.
export async function instantiate(host) {
  const { factory, compiled } = await loadProgram();
  return factory({
    page: host,
    instantiateWasm(imports, done) {
      WebAssembly.instantiate(compiled, imports).then((instance) => done(instance, compiled));
      return {};
    },
    // Emscripten's own words for a failure are for its developers: printed to the console only.
    onAbort() {},
    printErr: (t) => console.warn(t),
  });
}

// Offline: the page's files kept by a service worker (not for a page from a
// file), fetched once the page or its program's first screen is there, so
// as not to slow them. A new build's worker takes over from the old copy:
// a page that showed the old one and runs nothing loads anew.
// The icons and the web app manifest are named with it: a browser fetches the icons at once, which a first
// screen need not wait for.
export function offlineCopy(idle) {
  let named = false;
  const nameManifest = () => {
    if (named) return;
    named = true;
    for (const [rel, href, sizes] of [['icon', 'icon-32.png', '32x32'], ['apple-touch-icon', 'icon-192.png'],
                                      ['manifest', 'manifest.webmanifest']]) {
      const link = document.querySelector(`link[rel="${rel}"]`) || document.createElement('link');
      link.rel = rel;
      link.href = href;
      if (sizes) {
        link.type = 'image/png';
        link.setAttribute('sizes', sizes);
      }
      if (!link.parentNode) document.head.appendChild(link);
    }
  };
  if (!('serviceWorker' in navigator) || !location.protocol.startsWith('http')) return nameManifest;
  const hadCopy = !!navigator.serviceWorker.controller;
  navigator.serviceWorker.addEventListener('controllerchange', () => { if (hadCopy && idle()) location.reload(); });
  let registered = false;
  return () => {
    nameManifest();
    if (registered) return;
    registered = true;
    navigator.serviceWorker.register('sw.js').catch((e) => console.warn('no offline copy:', e));
  };
}

// The page's own modules, checked once they have run (a changed module that
// still parses runs as well as a whole one): the first that differs from the
// build's, as a FileFault, or null. Asked for after the first screen, so as
// not to slow it; the browser's cache gives the bytes that ran.
export const PAGE_MODULES = ['main.js', 'host.js', 'keys.js', 'loader.js', 'screen.js', 'speech.js', 'states.js',
                             'game_keys.js'];
let pageChecked = null;
export function checkPage() {
  pageChecked ??= Promise.all(PAGE_MODULES.map((f) => fetchChecked(f).then(() => null, (e) => e)))
    .then((faults) => faults.find(Boolean) || null);
  return pageChecked;
}
