// The page around the programs: it loads the program's module, shows the
// console's screens, hands the keyboard's events to the program and says
// when it has ended. What a key means, and everything the screen shows, is
// the program's own; the page only paints and delivers. Its parts: the
// screen (screen.js), the keys (keys.js), speech (speech.js), the loader
// (loader.js), the host object that the program sees (host.js) and the
// page's states (states.js).
import { createHost } from './host.js';
import { createKeys, gameKey } from './keys.js';
import { checkPage, fetchChecked, instantiate, offlineCopy, sumsFault } from './loader.js';
import { ROWS, createScreen } from './screen.js';
import { createSpeech } from './speech.js';
import { createStates } from './states.js';

const $ = (id) => document.getElementById(id);
const statusLine = $('status'), again = $('again'), muteButton = $('mute'), fullscreenButton = $('fullscreen');
const say = (text) => { statusLine.textContent = text; };
const RUNNING_WORDS = 'Running: type on the keyboard.';
const TOUCH_WORDS = 'Running: tap the screen to type; the keys under it give Enter, Esc and the rest.';
const LOGO_FILE = 'LOGO.BMP', DRIVE = '/drive_a';
const DRIVE_WAIT_MS = 10000;  // the farewell waits no longer than this for the logo's file

const states = createStates();
const screen = createScreen();
let touchSeen = false, audio = null, soundUntil = 0, beeps = 0, muted = false;
let program = null, exitStatus = null, endHow = null, running = null, firstScreenMs = null;
let drive = Promise.resolve(), driveWanted = null;
try { muted = localStorage.getItem('guess-page-muted') === '1'; } catch (e) { /* no storage: sound on */ }

const touch = () => touchSeen || matchMedia('(pointer: coarse)').matches;
const wakeSound = () => { if (!audio && window.AudioContext) audio = new AudioContext(); };
const keys = createKeys({
  screen, states, wakeSound,
  touched() {
    if (touchSeen) return;
    touchSeen = true;
    document.body.classList.add('touch');
    if (states.is('running')) say(TOUCH_WORDS);
  },
});
const speech = createSpeech(screen, () => keys.typingRow());
const keepCopy = offlineCopy(() => states.is('choosing', 'ended'));
let pageFault = null;  // a module of the page that ran but differs from the build's
const pageFaultWords = () => `The page's file ${pageFault.message}, so its programs cannot be trusted to run: ` +
  'reload the page to try again.';
// After the first screen (or the page's load): the offline copy, and the page's modules checked.
function afterFirst() {
  checkPage().then((fault) => {
    if (!fault || pageFault) return;
    pageFault = fault;
    say(pageFaultWords());
  });
  // A broken page is not kept for offline use.
  checkPage().then((fault) => { if (!fault) keepCopy(); });
}

const sound = {
  beep() {
    ++beeps;
    // Sound needs a key press on the page first; beeps in a row sound as one.
    if (muted || !audio || audio.currentTime < soundUntil) return;
    soundUntil = audio.currentTime + 0.12;
    const osc = audio.createOscillator(), gain = audio.createGain();
    osc.type = 'square';
    osc.frequency.value = 800;
    gain.gain.value = 0.05;
    osc.connect(gain).connect(audio.destination);
    osc.start();
    osc.stop(soundUntil);
  },
};

// The programs by letter, from the build's list (editions.js, a plain script before the page's).
const EDITIONS = Array.isArray(window.GUESS_EDITIONS) ? window.GUESS_EDITIONS : null;
const PROGRAMS = Object.fromEntries((EDITIONS || []).map((e) => [e.program, e]));
const programName = (name) => `GUESS_${name.toUpperCase()}`;

// What keeps the programs from running here, said in plain words; false when nothing does.
function cannotRun() {
  pageFault ??= sumsFault();
  if (pageFault) {
    say(pageFaultWords());
  } else if (location.protocol === 'file:') {
    say('This page was opened from a file; its programs load only from a web server. ' +
        'Serve the folder, for example with "python3 -m http.server" in it, and open http://localhost:8000/.');
  } else if (typeof WebAssembly !== 'object') {
    say('This browser cannot run the programs: it has no WebAssembly (or it is turned off). A current browser runs them.');
  } else if (!EDITIONS) {
    say('The page\'s list of programs, editions.js, did not arrive whole: reload the page to try again.');
  } else if (!getComputedStyle(document.documentElement).getPropertyValue('--guess-style').trim()) {
    say('The page\'s style sheet, style.css, did not arrive whole: reload the page to try again.');
  } else {
    return false;
  }
  return true;
}

// Drive A:'s logo, fetched after the program's first screen (it is needed only at the farewell),
// written to the program's drive when it has arrived whole. Said in words if it does not.
function fillDrive(module) {
  if (driveWanted === 'empty') return Promise.resolve();
  if (driveWanted) {
    module.FS.writeFile(`${DRIVE}/${LOGO_FILE}`, driveWanted);
    return Promise.resolve();
  }
  const fetched = fetchChecked(LOGO_FILE).then((bytes) => {
    if (running === module) module.FS.writeFile(`${DRIVE}/${LOGO_FILE}`, bytes);
  }, (e) => {
    console.warn(e);
    if (running === module) say(`${e.message}: the program goes on without its logo. ${RUNNING_WORDS}`);
  });
  return Promise.race([fetched, new Promise((r) => setTimeout(r, DRIVE_WAIT_MS))]);
}

// Starts a program afresh. options.emptyDrive: drive A: without the logo
// file; options.logo: the bytes of another one.
async function start(name, options = {}) {
  if (states.is('loading')) return;
  if (states.is('running')) {
    // Another program while one runs: the page anew with that one (the running one ends).
    location.assign(`${location.pathname}?program=${encodeURIComponent(name)}`);
    return;
  }
  const p = PROGRAMS[name];
  if (!p || cannotRun()) return;
  states.go('loading');
  program = name;
  exitStatus = endHow = null;
  keys.drop();
  screen.reset();
  again.hidden = true;
  if (document.activeElement && document.activeElement !== $('typing')) document.activeElement.blur();
  say('Loading…');
  let module;
  try {
    let firstScreen;
    const shown = new Promise((r) => { firstScreen = r; });
    const host = createHost({
      screen, keys, speech, sound, drive: () => drive,
      firstScreen() {
        firstScreenMs ??= performance.now();
        firstScreen();
      },
      ended(status, how) {
        exitStatus = status;
        endHow = how;
        states.go('ended');
        say(status === 0 ? 'The program has ended.' : `The program has ended (status ${status}).`);
        again.hidden = false;
        again.focus();
      },
    });
    module = await instantiate(host);
    module.FS.mkdir(DRIVE);
    driveWanted = options.emptyDrive ? 'empty' : options.logo ? Uint8Array.from(options.logo) : null;
    drive = p.logo ? shown.then(() => fillDrive(module)) : Promise.resolve();
    shown.then(() => setTimeout(afterFirst, 0));
  } catch (e) {
    console.warn(e);
    states.go('choosing');
    say(`The program ${programName(name)} could not be loaded: ${e.file ? e.message : 'a file of it did not arrive whole'}. ` +
        'Check the connection and choose the program again.');
    return;
  }
  running = module;
  states.go('running');
  say(touch() ? TOUCH_WORDS : RUNNING_WORDS);
  module.callMain([name]);
}

function showMuted() {
  muteButton.textContent = muted ? 'Sound off' : 'Sound on';
  muteButton.setAttribute('aria-pressed', String(muted));
  muteButton.setAttribute('aria-label', 'Mute the beep');
}
muteButton.addEventListener('click', () => {
  muted = !muted;
  try { localStorage.setItem('guess-page-muted', muted ? '1' : '0'); } catch (e) { /* not remembered then */ }
  showMuted();
});
showMuted();

function toggleFullscreen() {
  if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
  else if (document.documentElement.requestFullscreen) document.documentElement.requestFullscreen().catch(() => {});
}
fullscreenButton.addEventListener('click', toggleFullscreen);
if (!document.fullscreenEnabled) fullscreenButton.hidden = true;
$('picture').addEventListener('dblclick', toggleFullscreen);

// A button for each program, in the list's order.
const chooser = $('chooser');
chooser.replaceChildren();
for (const e of EDITIONS || []) {
  const b = document.createElement('button');
  b.dataset.program = e.program;
  b.lang = e.lang;
  b.textContent = e.button;
  b.addEventListener('click', () => start(e.program));
  chooser.appendChild(b);
}
again.addEventListener('click', () => start(program));

// For tests and for whoever looks: the screen as the program left it.
window.guessPage = {
  start,
  get state() { return states.now; },
  get program() { return program; },
  get exitStatus() { return exitStatus; },
  get endHow() { return endHow; },
  get mode() { return screen.mode; },
  get beeps() { return beeps; },
  get cursor() { return screen.cursor; },
  get firstScreenMs() { return firstScreenMs; },
  cell: (row, col) => screen.cell(row, col),
  // The files on drive A: of the program that runs or ran last (the Finnish one has a drive).
  driveFiles() {
    if (!running || !running.FS) return null;
    return running.FS.readdir(DRIVE).filter((n) => n !== '.' && n !== '..');
  },
  // Each row as text, blanks at its end dropped.
  rows: () => Array.from({ length: ROWS }, (_, r) => screen.rowText(r)),
  gameKey,
};
window.guessBoot?.started();

// A link may name the program to start: index.html?program=b
const asked = new URLSearchParams(location.search).get('program');
if (!cannotRun()) {
  if (asked && PROGRAMS[asked]) start(asked);
  // The offline copy after the page's load when no program loads with it.
  const whenLoaded = () => { if (!states.is('loading')) afterFirst(); };
  if (document.readyState === 'complete') whenLoaded();
  else window.addEventListener('load', whenLoaded);
}
