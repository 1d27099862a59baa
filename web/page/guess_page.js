'use strict';
// The page around the programs: it loads the chosen program's module, shows
// the console's screens on canvases, hands the keyboard's events to the
// program and says when it has ended. What a key means, and everything the
// screen shows, is the program's own; the page only paints and delivers.
(() => {
  // The programs by letter, from the build's list (editions.js).
  const PROGRAMS = Object.fromEntries(GUESS_EDITIONS.map((e) => [e.program, e]));
  const COLS = 80, ROWS = 25, CELL_W = 9, CELL_H = 16;  // the VGA's text cells: 720 x 400
  const W = COLS * CELL_W, H = ROWS * CELL_H;
  // Keys that only modify others, or compose, give the program nothing.
  const SILENT = new Set(['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'OS', 'CapsLock', 'NumLock',
                          'ScrollLock', 'Dead', 'Process', 'Compose', 'Unidentified', 'Fn', 'FnLock']);
  const PASTE_PIECE = 1000;  // characters of pasted text handed over at once
  // The keys that are the game's: their events are the program's and the
  // browser does nothing with them. Every other key (F5, F11, F12, zoom,
  // Ctrl+L, Ctrl+P, the developer tools, Alt with anything) stays the browser's.
  // Typed characters, and Ctrl+V and Shift+Insert (the browser pastes, the
  // text is typed), are the game's too.
  const GAME_NAMED = new Set(['Enter', 'Backspace', 'Tab', 'Escape', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight',
                              'Insert', 'Delete', 'Home', 'End', 'PageUp', 'PageDown', 'Clear',
                              'F1', 'F2', 'F3', 'F4', 'F6', 'F7', 'F8', 'F9', 'F10']);
  // With Ctrl: those that the line editor names, and Ctrl+Break.
  const GAME_CTRL = new Set(['b', 'c', 'e', 'f', 'j', 'k', 'n', 'r', 't', 'u', '[', '\\', ']',
                             'ArrowLeft', 'ArrowRight', 'Home', 'End', 'Cancel', 'Pause']);

  const SCREEN_WORDS = "The program's 80 by 25 text screen; its text follows as rows";
  const LOGO_WORDS = 'The logo: the title NUMERON ARVAUS in orange letters above the numbers 1 to 100 in ten rows, ' +
                     'each row in its own colour of the rainbow, on a starry sky from purple to orange';
  const $ = (id) => document.getElementById(id);
  const monitor = $('monitor'), screenBox = $('screen'), statusLine = $('status'), again = $('again');
  const typing = $('typing'), picture = $('picture'), rowsBox = $('rows'), said = $('said');
  const muteButton = $('mute'), fullscreenButton = $('fullscreen');
  const keysRow = $('keys');
  const textCanvas = $('text'), blinkCanvas = $('blink'), graphicsCanvas = $('graphics'), cursorBox = $('cursor');
  const textCtx = textCanvas.getContext('2d'), blinkCtx = blinkCanvas.getContext('2d');
  const graphicsCtx = graphicsCanvas.getContext('2d');
  const textImage = textCtx.createImageData(W, H), blinkImage = blinkCtx.createImageData(W, H);
  const textPixels = new Uint32Array(textImage.data.buffer), blinkPixels = new Uint32Array(blinkImage.data.buffer);
  const graphicsImage = graphicsCtx.createImageData(320, 200);

  // From the program, one source for all of them: the cells' dots (16 rows of 9 bits per character, the
  // leftmost dot in bit 8), the characters as Unicode, the 16 colours.
  let font = null, glyphs = null, colors = null;
  let cells = new Uint8Array(ROWS * COLS * 2);
  let cellsValid = false;
  let cursor = { row: 1, col: 1, shape: 0 };
  let mode = 'text';
  let state = 'choosing', program = null, exitStatus = null, endHow = null, running = null;
  let events = [], waiter = null;
  let beeps = 0, audio = null, soundUntil = 0, firstScreenMs = null;
  let muted = false, touchSeen = false, composing = false;
  let keepCopy = () => {};  // keeps the page's files for offline use, where a browser can
  try { muted = localStorage.getItem('guess-page-muted') === '1'; } catch (e) { /* no storage: sound on */ }

  // ABGR as the canvas's bytes are laid out on a little-endian machine.
  const pixel = (rgb, i) => 0xff000000 | (rgb[3 * i + 2] << 16) | (rgb[3 * i + 1] << 8) | rgb[3 * i];

  function paintCell(index, ch, attr) {
    const fg = pixel(colors, attr & 15), bg = pixel(colors, (attr >> 4) & 7), blinks = (attr & 0x80) !== 0;
    const x0 = (index % COLS) * CELL_W, y0 = Math.floor(index / COLS) * CELL_H;
    for (let y = 0; y < CELL_H; ++y) {
      const bits = font[ch * CELL_H + y];
      let p = (y0 + y) * W + x0;
      for (let x = 0; x < CELL_W; ++x, ++p) {
        const on = (bits & (0x100 >> x)) !== 0;
        textPixels[p] = on && !blinks ? fg : bg;
        blinkPixels[p] = on && blinks ? fg : 0;
      }
    }
  }

  function showMode(m) {
    if (mode === m) return;
    mode = m;
    graphicsCanvas.hidden = m !== 'graphics';
    textCanvas.hidden = blinkCanvas.hidden = m !== 'text';
    if (m === 'text') monitor.style.background = '';
    picture.setAttribute('aria-label', m === 'graphics' ? LOGO_WORDS : SCREEN_WORDS);
    layout();
  }

  function placeCursor() {
    cursorBox.hidden = mode !== 'text' || cursor.shape === 0;
    if (cursorBox.hidden) return;
    const col = Math.min(cursor.col, COLS), underline = cursor.shape === 1;
    const i = 2 * ((cursor.row - 1) * COLS + col - 1);
    cursorBox.className = underline ? 'underline' : 'block';
    cursorBox.style.left = `${(col - 1) * 100 / COLS}%`;
    cursorBox.style.top = `${((cursor.row - 1) + (underline ? 14 / 16 : 0)) * 100 / ROWS}%`;
    const c = cells[i + 1] & 15;
    cursorBox.style.background = `rgb(${colors[3 * c]},${colors[3 * c + 1]},${colors[3 * c + 2]})`;
  }

  // The screen in the window's whole space (the header and the keys around
  // it may scroll), so that browser zoom, which keeps the window's device
  // pixels, never makes it smaller: a whole number of device pixels per PC
  // pixel where that fills most of the space; otherwise the largest fit that
  // still gives each PC pixel a device pixel (nearest neighbour: no column is
  // lost); smoothed only when even one device pixel does not fit.
  const FILL_MOST = 0.7;
  function layout() {
    const dpr = window.devicePixelRatio || 1;
    const w = mode === 'graphics' ? 640 : W, h = mode === 'graphics' ? 400 : H;  // the picture's pixels doubled
    // On a touch screen the keys under the screen stay in view with it (its zoom is a pinch, which keeps the layout).
    const room = document.documentElement.clientWidth, tall = window.innerHeight - keysRow.offsetHeight;
    const fit = Math.min(room / w, tall / h), whole = Math.floor(fit * dpr);
    const scale = whole >= 1 && whole / (fit * dpr) >= FILL_MOST ? whole / dpr : fit;
    screenBox.style.width = `${w * scale}px`;
    screenBox.style.height = `${h * scale}px`;
    screenBox.classList.toggle('smooth', scale * dpr < 1);
  }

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

  // What the program calls (through its Module.page).
  const host = {
    setTables(f, g, c) { font = f; glyphs = g; colors = c; },
    showText(view, row, col, shape) {
      showMode('text');
      let changed = !cellsValid;
      for (let i = 0; i < view.length; i += 2) {
        if (cellsValid && view[i] === cells[i] && view[i + 1] === cells[i + 1]) continue;
        cells[i] = view[i];
        cells[i + 1] = view[i + 1];
        paintCell(i >> 1, view[i], view[i + 1]);
        changed = true;
      }
      cellsValid = true;
      if (changed) {
        textCtx.putImageData(textImage, 0, 0);
        blinkCtx.putImageData(blinkImage, 0, 0);
      }
      const moved = cursor.row !== row || cursor.col !== col || cursor.shape !== shape;
      cursor = { row, col, shape };
      blinkCanvas.classList.toggle('blinking', cells.some((b, i) => i % 2 === 1 && (b & 0x80) !== 0));
      placeCursor();
      if (changed || moved) textChanged();
      if (firstScreenMs === null && cells.some((b, i) => i % 2 === 0 && b !== 32 && b !== 0)) {
        firstScreenMs = performance.now();
        setTimeout(keepCopy, 0);
      }
    },
    showGraphics(pixels, rgb) {
      showMode('graphics');
      placeCursor();
      const out = new Uint32Array(graphicsImage.data.buffer);
      const lut = new Uint32Array(256);
      for (let i = 0; i < 256; ++i) lut[i] = pixel(rgb, i);
      for (let p = 0; p < pixels.length; ++p) out[p] = lut[pixels[p]];
      graphicsCtx.putImageData(graphicsImage, 0, 0);
      // Around the picture: colour register 0, as the PC's border shows it.
      monitor.style.background = `rgb(${rgb[0]},${rgb[1]},${rgb[2]})`;
      cellsValid = false;  // the text mode starts from a fresh screen
      textChanged();
    },
    takeEvent() { return events.shift() || null; },
    dropEvents() { events = []; },
    waitEvent(ms) {
      if (events.length) return Promise.resolve();
      return new Promise((resolve) => {
        waiter = { resolve, timer: ms >= 0 ? setTimeout(wake, ms) : 0 };
      });
    },
    beep() {
      ++beeps;
      monitor.classList.add('flash');
      setTimeout(() => monitor.classList.remove('flash'), 120);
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
    programEnded(status, how) {
      state = 'ended';
      exitStatus = status;
      endHow = how;
      cursorBox.hidden = true;
      statusLine.textContent = status === 0 ? 'The program has ended.' : `The program has ended (status ${status}).`;
      again.hidden = false;
      textChanged();
      again.focus();
    },
  };

  // The rows as text: the page's copy for screen readers, and what changed
  // since they were last read out, a moment after the screen settles.
  const rowBoxes = Array.from({ length: ROWS }, () => rowsBox.appendChild(document.createElement('div')));
  let spoken = new Array(ROWS).fill(''), speakTimer = 0;
  const SETTLE_MS = 250;
  function rowText(r) {
    let s = '';
    for (let c = 0; c < COLS; ++c) s += String.fromCodePoint(glyphs ? glyphs[cells[2 * (r * COLS + c)]] : 32);
    return s.replace(/ +$/, '');
  }
  function textChanged() {
    mirrorLine();
    if (!speakTimer) speakTimer = setTimeout(speak, SETTLE_MS);
  }
  function speak() {
    speakTimer = 0;
    const now = Array.from({ length: ROWS }, (_, r) => (mode === 'text' && cellsValid ? rowText(r) : ''));
    const changed = [];
    now.forEach((t, r) => {
      if (t === spoken[r]) return;
      rowBoxes[r].textContent = t;
      changed.push(r);
    });
    // The line being typed is the text field's to say; a row changed with others is read out.
    const typingRow = cursor.shape !== 0 && state === 'running' ? cursor.row - 1 : -1;
    const told = changed.length === 1 && changed[0] === typingRow ? [] : changed.filter((r) => now[r] !== '');
    spoken = now;
    if (!told.length) return;
    said.replaceChildren(...told.map((r) => {
      const p = document.createElement('p');
      p.textContent = now[r];
      return p;
    }));
  }

  // The text field holds the row being typed, its caret at the cursor: what
  // a screen reader reads of it, and what a phone's keyboard sees around the
  // caret. While an input method composes, the field is its own.
  let mirrored = '';
  function mirrorLine() {
    if (composing) return;
    const line = mode === 'text' && cellsValid && cursor.shape !== 0 && state === 'running' ? rowText(cursor.row - 1) : '';
    const at = Math.min(cursor.col - 1, line.length);
    mirrored = line;
    if (typing.value !== line) typing.value = line;
    if (document.activeElement === typing && (typing.selectionStart !== at || typing.selectionEnd !== at)) {
      typing.setSelectionRange(at, at);
    }
    // Where the cursor is, so that a phone keeps that part of the page in view.
    typing.style.left = `${(Math.min(cursor.col, COLS) - 1) * 100 / COLS}%`;
    typing.style.top = `${(cursor.row - 1) * 100 / ROWS}%`;
  }

  const loaded = {};
  function loadScript(src) {
    if (!loaded[src]) {
      loaded[src] = new Promise((resolve, reject) => {
        const s = document.createElement('script');
        s.src = src;
        s.onload = resolve;
        s.onerror = () => reject(new Error(`cannot load ${src}`));
        document.head.appendChild(s);
      });
    }
    return loaded[src];
  }

  // Starts a program afresh. options.emptyDrive: drive A: without the logo
  // file; options.logo: the bytes of another one.
  async function start(name, options = {}) {
    if (state === 'loading') return;
    if (state === 'running') {
      // Another program while one runs: the page anew with that one (the running one ends).
      location.assign(`${location.pathname}?program=${encodeURIComponent(name)}`);
      return;
    }
    const p = PROGRAMS[name];
    if (cannotRun()) return;
    state = 'loading';
    program = name;
    exitStatus = endHow = null;
    events = [];
    cellsValid = false;
    again.hidden = true;
    if (document.activeElement && document.activeElement !== typing) document.activeElement.blur();
    statusLine.textContent = 'Loading…';
    let module;
    try {
      await loadScript(p.script);
      // Emscripten's own words for a failure are for its developers: printed to the console only.
      module = await window[p.factory]({ page: host, onAbort() {}, printErr: (t) => console.warn(t) });
    } catch (e) {
      delete loaded[p.script];
      state = 'choosing';
      console.warn(e);
      statusLine.textContent = `The program ${p.script.replace('.js', '').toUpperCase()} could not be loaded: a file of it ` +
        'did not arrive whole. Check the connection and choose the program again.';
      return;
    }
    running = module;
    if (options.emptyDrive) {
      try { module.FS.unlink('/drive_a/LOGO.BMP'); } catch (e) { /* no logo on this drive anyway */ }
    }
    if (options.logo && module.FS) module.FS.writeFile('/drive_a/LOGO.BMP', Uint8Array.from(options.logo));
    state = 'running';
    statusLine.textContent = touch() ? 'Running: tap the screen to type; the keys under it give Enter, Esc and the rest.'
                                     : 'Running: type on the keyboard.';
    module.callMain([]);
  }

  const touch = () => touchSeen || matchMedia('(pointer: coarse)').matches;

  // What keeps the programs from running here, said in plain words; false when nothing does.
  function cannotRun() {
    if (location.protocol === 'file:') {
      statusLine.textContent = 'This page was opened from a file; its programs load only from a web server. ' +
        'Serve the folder, for example with "python3 -m http.server" in it, and open http://localhost:8000/.';
    } else if (typeof WebAssembly !== 'object') {
      statusLine.textContent = 'This browser cannot run the programs: it has no WebAssembly (or it is turned off). ' +
        'A current browser runs them.';
    } else {
      return false;
    }
    return true;
  }

  // Whether a key press is the game's (see GAME_NAMED).
  function gameKey(e) {
    const k = e.key, single = Array.from(k).length === 1;
    if (e.metaKey || SILENT.has(k) || e.isComposing || e.keyCode === 229) return false;
    if (e.ctrlKey && e.altKey) return single && !/^[a-z]$/i.test(k);  // AltGr on many layouts: a character
    if (e.altKey) return false;
    if (e.ctrlKey) return !e.shiftKey && GAME_CTRL.has(single ? k.toLowerCase() : k);
    return single || GAME_NAMED.has(k);
  }

  const isPaste = (e) => (e.ctrlKey && !e.altKey && !e.metaKey && (e.key === 'v' || e.key === 'V')) ||
    (e.shiftKey && !e.ctrlKey && !e.altKey && e.key === 'Insert');

  document.addEventListener('keydown', (e) => {
    wakeSound();
    if (state !== 'running' || isPaste(e) || !gameKey(e)) return;
    e.preventDefault();
    push({ text: e.key, code: e.code, shift: e.shiftKey, ctrl: e.ctrlKey, alt: e.altKey, paste: false });
  });

  function wakeSound() {
    if (!audio && window.AudioContext) audio = new AudioContext();
  }

  // Text as typed keys, each character as its key would type it, a line end as Enter.
  function typeText(text) {
    const chars = Array.from(text);
    for (let i = 0; i < chars.length; i += PASTE_PIECE) {
      push({ text: chars.slice(i, i + PASTE_PIECE).join(''), shift: false, ctrl: false, alt: false, paste: true });
    }
  }

  // The text field: what a phone's keyboard (or an input method) types into it.
  const FIELD_KEYS = { insertLineBreak: 'Enter', insertParagraph: 'Enter', deleteContentBackward: 'Backspace',
                       deleteContentForward: 'Delete' };
  typing.addEventListener('beforeinput', (e) => {
    if (e.inputType === 'insertCompositionText') return;  // the input method's, until it ends
    if (e.cancelable) e.preventDefault();
    if (state !== 'running') return;
    wakeSound();
    const key = FIELD_KEYS[e.inputType];
    if (key) push({ text: key, shift: false, ctrl: false, alt: false, paste: false });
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
    if (state === 'running') {
      for (let i = same; i < before.length - tail; ++i) push({ text: 'Backspace', shift: false, ctrl: false, alt: false, paste: false });
      typeText(after.slice(same, after.length - tail).join(''));
    }
    mirrorLine();
  });
  typing.addEventListener('input', () => { if (!composing) mirrorLine(); });

  // A tap on the screen focuses the text field: a phone shows its keyboard.
  picture.addEventListener('click', () => { typing.focus({ preventScroll: true }); mirrorLine(); });
  picture.addEventListener('dblclick', toggleFullscreen);
  document.addEventListener('pointerdown', (e) => {
    if (e.pointerType !== 'touch' || touchSeen) return;
    touchSeen = true;
    document.body.classList.add('touch');
    layout();
    if (state === 'running') statusLine.textContent = 'Running: tap the screen to type; the keys under it give Enter, Esc and the rest.';
  }, true);

  // The keys a phone's keyboard lacks; a press keeps the focus (and the keyboard) where it is.
  for (const b of document.querySelectorAll('#keys button')) {
    b.addEventListener('pointerdown', (e) => e.preventDefault());
    b.addEventListener('mousedown', (e) => e.preventDefault());
    b.addEventListener('click', () => {
      wakeSound();
      if (state === 'running') push({ text: b.dataset.key, shift: false, ctrl: !!b.dataset.ctrl, alt: false, paste: false });
    });
  }

  picture.setAttribute('aria-label', SCREEN_WORDS);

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

  document.addEventListener('paste', (e) => {
    if (state !== 'running') return;
    e.preventDefault();
    typeText(e.clipboardData ? e.clipboardData.getData('text/plain') : '');
  });

  // A button for each program, in the list's order.
  for (const e of GUESS_EDITIONS) {
    const b = document.createElement('button');
    b.dataset.program = e.program;
    b.lang = e.lang;
    b.textContent = e.button;
    $('chooser').appendChild(b);
  }
  for (const b of document.querySelectorAll('#chooser button')) b.addEventListener('click', () => start(b.dataset.program));
  again.addEventListener('click', () => start(program));
  window.addEventListener('resize', layout);
  layout();

  // Offline: the page's files kept by a service worker (not for a page from
  // a file), fetched once the page itself has loaded so as not to slow it.
  // A new build's worker takes over from the old copy: a page that showed the
  // old one and runs nothing loads anew.
  if ('serviceWorker' in navigator && location.protocol.startsWith('http')) {
    const hadCopy = !!navigator.serviceWorker.controller;
    navigator.serviceWorker.addEventListener('controllerchange', () => {
      if (hadCopy && state !== 'running' && state !== 'loading') location.reload();
    });
    let registered = false;
    keepCopy = () => {
      if (registered) return;
      registered = true;
      navigator.serviceWorker.register('sw.js').catch((e) => console.warn('no offline copy:', e));
    };
    // After the page's load, or after a program's first screen when one loads with it.
    const whenLoaded = () => { if (state !== 'loading') keepCopy(); };
    if (document.readyState === 'complete') whenLoaded();
    else window.addEventListener('load', whenLoaded);
  }

  // For tests and for whoever looks: the screen as the program left it.
  window.guessPage = {
    start,
    get state() { return state; },
    get program() { return program; },
    get exitStatus() { return exitStatus; },
    get endHow() { return endHow; },
    get mode() { return mode; },
    get beeps() { return beeps; },
    get cursor() { return { ...cursor }; },
    get firstScreenMs() { return firstScreenMs; },
    cell(row, col) {
      const i = 2 * ((row - 1) * COLS + col - 1);
      return { ch: cells[i], attr: cells[i + 1] };
    },
    // The files on drive A: of the program that runs or ran last (the Finnish one has a drive).
    driveFiles() {
      if (!running || !running.FS) return null;
      return running.FS.readdir('/drive_a').filter((n) => n !== '.' && n !== '..');
    },
    // Each row as text, blanks at its end dropped.
    rows() {
      return Array.from({ length: ROWS }, (_, r) => rowText(r));
    },
    gameKey,
  };

  // A link may name the program to start: index.html?program=b
  const asked = new URLSearchParams(location.search).get('program');
  if (!cannotRun() && asked && PROGRAMS[asked]) start(asked);
})();
