// The keys: the keyboard's events, a phone's keyboard and input methods
// through the text field, the row of keys under the screen and pasted text,
// all queued as events for the program. What a key means is the program's
// (web/page_keys.cpp); here only which keys are the game's, and delivery.
import { GAME_CTRL, KEY_AT } from './game_keys.js';
import { COLS, ROWS } from './screen.js';

// Keys that only modify others, or compose, give the program nothing.
const SILENT = new Set(['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'OS', 'CapsLock', 'NumLock',
                        'ScrollLock', 'Dead', 'Process', 'Compose', 'Unidentified', 'Fn', 'FnLock']);
const PASTE_PIECE = 1000;  // characters of pasted text handed over at once
// The keys that are the game's without Ctrl: their events are the program's
// and the browser does nothing with them. Every other key (F5, F11, F12,
// zoom, the developer tools, Alt with anything) stays the browser's. With
// Ctrl: GAME_CTRL, made by the build from the line editor's key table.
const GAME_NAMED = new Set(['Enter', 'Backspace', 'Tab', 'Escape', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight',
                            'Insert', 'Delete', 'Home', 'End', 'PageUp', 'PageDown', 'Clear',
                            'F1', 'F2', 'F3', 'F4', 'F6', 'F7', 'F8', 'F9', 'F10']);
// The soft keyboard's own keys, as the text field reports them.
const FIELD_KEYS = { insertLineBreak: 'Enter', insertParagraph: 'Enter', deleteContentBackward: 'Backspace',
                     deleteContentForward: 'Delete' };

// The key's name; one the engine leaves unnamed by its place (WebKit's Shift+Tab).
export const keyName = (e) => (e.key === 'Unidentified' || !e.key ? KEY_AT[e.code] || 'Unidentified' : e.key);

// Whether a key press is the game's.
export function gameKey(e) {
  const k = keyName(e), single = Array.from(k).length === 1;
  if (e.metaKey || SILENT.has(k) || e.isComposing || e.keyCode === 229) return false;
  if (e.ctrlKey && e.altKey) return single && !/^[a-z]$/i.test(k);  // AltGr on many layouts: a character
  if (e.altKey) return false;
  if (e.ctrlKey) return !e.shiftKey && GAME_CTRL.has(single ? k.toLowerCase() : k);
  return single || GAME_NAMED.has(k);
}

// Ctrl+V and Shift+Insert: the browser pastes, and the text is typed.
const isPaste = (e) => (e.ctrlKey && !e.altKey && !e.metaKey && (e.key === 'v' || e.key === 'V')) ||
  (e.shiftKey && !e.ctrlKey && !e.altKey && keyName(e) === 'Insert');

export function createKeys({ screen, states, wakeSound, touched }) {
  const typing = document.getElementById('typing'), picture = document.getElementById('picture');
  let events = [], waiter = null, composing = false, mirrored = '';
  const running = () => states.is('running');

  function wake() {
    if (!waiter) return;
    const w = waiter;
    waiter = null;
    clearTimeout(w.timer);
    w.resolve();
  }
  function push(event) {
    events.push(event);
    wake();
  }
  const key = (text, ctrl = false) => push({ text, shift: false, ctrl, alt: false, paste: false });

  // Text as typed keys, each character as its key would type it, a line end as Enter.
  function typeText(text) {
    const chars = Array.from(text);
    for (let i = 0; i < chars.length; i += PASTE_PIECE) {
      push({ text: chars.slice(i, i + PASTE_PIECE).join(''), shift: false, ctrl: false, alt: false, paste: true });
    }
  }

  // The text field holds the row being typed, its caret at the cursor: what
  // a screen reader reads of it, and what a phone's keyboard sees around the
  // caret. While an input method composes, the field is its own.
  function mirrorLine() {
    if (composing) return;
    const cursor = screen.cursor;
    const line = screen.shown && cursor.shape !== 0 && running() ? screen.rowText(cursor.row - 1) : '';
    const at = Math.min(cursor.col - 1, line.length);
    mirrored = line;
    if (typing.value !== line) typing.value = line;
    if (document.activeElement === typing && (typing.selectionStart !== at || typing.selectionEnd !== at)) {
      typing.setSelectionRange(at, at);
    }
    // Where the cursor is, so that a phone keeps that part of the page in view.
    typing.style.left = `${(Math.min(cursor.col, COLS) - 1) * 100 / COLS}%`;
    typing.style.top = `${(Math.min(cursor.row, ROWS) - 1) * 100 / ROWS}%`;
  }

  document.addEventListener('keydown', (e) => {
    wakeSound();
    if (!running() || isPaste(e) || !gameKey(e)) return;
    e.preventDefault();
    push({ text: keyName(e), code: e.code, shift: e.shiftKey, ctrl: e.ctrlKey, alt: e.altKey, paste: false });
  });

  typing.addEventListener('beforeinput', (e) => {
    if (e.inputType === 'insertCompositionText') return;  // the input method's, until it ends
    if (e.cancelable) e.preventDefault();
    if (!running()) return;
    wakeSound();
    const named = FIELD_KEYS[e.inputType];
    if (named) key(named);
    else if (e.inputType.startsWith('insert')) typeText(e.data ?? (e.dataTransfer ? e.dataTransfer.getData('text/plain') : ''));
  });
  typing.addEventListener('compositionstart', () => { composing = true; });
  typing.addEventListener('compositionend', () => {
    composing = false;
    // What the composition left in place of the row as it was: erased
    // characters before the caret as Backspace, new ones typed. A composition
    // that was cancelled leaves the row as it was and types nothing.
    const before = Array.from(mirrored), after = Array.from(typing.value);
    let same = 0;
    while (same < before.length && same < after.length && before[same] === after[same]) ++same;
    let tail = 0;
    while (tail < before.length - same && tail < after.length - same &&
           before[before.length - 1 - tail] === after[after.length - 1 - tail]) ++tail;
    if (running()) {
      for (let i = same; i < before.length - tail; ++i) key('Backspace');
      typeText(after.slice(same, after.length - tail).join(''));
    }
    mirrorLine();
  });
  typing.addEventListener('input', () => { if (!composing) mirrorLine(); });

  // A tap on the screen focuses the text field: a phone shows its keyboard.
  picture.addEventListener('click', () => { typing.focus({ preventScroll: true }); mirrorLine(); });
  document.addEventListener('pointerdown', (e) => { if (e.pointerType === 'touch') touched(); }, true);

  // The keys a phone's keyboard lacks; a press keeps the focus (and the keyboard) where it is.
  for (const b of document.querySelectorAll('#keys button')) {
    b.addEventListener('pointerdown', (e) => e.preventDefault());
    b.addEventListener('mousedown', (e) => e.preventDefault());
    b.addEventListener('click', () => {
      wakeSound();
      if (running()) key(b.dataset.key, !!b.dataset.ctrl);
    });
  }

  document.addEventListener('paste', (e) => {
    if (!running()) return;
    e.preventDefault();
    typeText(e.clipboardData ? e.clipboardData.getData('text/plain') : '');
  });

  return {
    take() { return events.shift() || null; },
    drop() { events = []; },
    // Resolves when an event waits, or after ms milliseconds (null: no limit).
    wait(ms) {
      if (events.length) return Promise.resolve();
      return new Promise((resolve) => {
        waiter = { resolve, timer: ms === null ? 0 : setTimeout(wake, Math.max(0, ms)) };
      });
    },
    mirrorLine,
    // The row being typed (from 0), or -1.
    typingRow() { return screen.cursor.shape !== 0 && running() ? screen.cursor.row - 1 : -1; },
  };
}
