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

  const $ = (id) => document.getElementById(id);
  const monitor = $('monitor'), screenBox = $('screen'), statusLine = $('status'), again = $('again');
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

  // Fits the screen into the window at an integer scale of device pixels
  // where it can, so that every pixel of the picture stays a square of pixels.
  function layout() {
    const dpr = window.devicePixelRatio || 1;
    const w = mode === 'graphics' ? 640 : W, h = mode === 'graphics' ? 400 : H;  // the picture's pixels doubled
    const fit = Math.min(monitor.clientWidth / w, monitor.clientHeight / h);
    const whole = Math.floor(fit * dpr) / dpr;
    const scale = whole * dpr >= 1 ? whole : fit;
    screenBox.style.width = `${w * scale}px`;
    screenBox.style.height = `${h * scale}px`;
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
      cursor = { row, col, shape };
      blinkCanvas.classList.toggle('blinking', cells.some((b, i) => i % 2 === 1 && (b & 0x80) !== 0));
      placeCursor();
      if (firstScreenMs === null && cells.some((b, i) => i % 2 === 0 && b !== 32 && b !== 0)) {
        firstScreenMs = performance.now();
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
      if (!audio || audio.currentTime < soundUntil) return;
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
      setChooserEnabled(true);
      again.focus();
    },
  };

  function setChooserEnabled(on) {
    for (const b of document.querySelectorAll('#chooser button')) b.disabled = !on;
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
    if (state === 'running' || state === 'loading') return;
    const p = PROGRAMS[name];
    state = 'loading';
    program = name;
    exitStatus = endHow = null;
    events = [];
    cellsValid = false;
    again.hidden = true;
    setChooserEnabled(false);
    if (document.activeElement) document.activeElement.blur();
    statusLine.textContent = 'Loading…';
    let module;
    try {
      await loadScript(p.script);
      module = await window[p.factory]({ page: host });
    } catch (e) {
      delete loaded[p.script];
      state = 'choosing';
      statusLine.textContent = `The program could not be loaded (${e.message || e}).`;
      setChooserEnabled(true);
      return;
    }
    running = module;
    if (options.emptyDrive) {
      try { module.FS.unlink('/drive_a/LOGO.BMP'); } catch (e) { /* no logo on this drive anyway */ }
    }
    if (options.logo && module.FS) module.FS.writeFile('/drive_a/LOGO.BMP', Uint8Array.from(options.logo));
    state = 'running';
    statusLine.textContent = 'Running: type on the keyboard.';
    module.callMain([]);
  }

  document.addEventListener('keydown', (e) => {
    if (!audio && window.AudioContext) audio = new AudioContext();
    if (state !== 'running' || e.metaKey) return;
    const k = e.key;
    // The browser's paste gestures paste; the text arrives as typed keys.
    if ((e.ctrlKey && (k === 'v' || k === 'V')) || (e.shiftKey && k === 'Insert')) return;
    e.preventDefault();
    if (SILENT.has(k)) return;
    push({ text: k, code: e.code, shift: e.shiftKey, ctrl: e.ctrlKey, alt: e.altKey, paste: false });
  });

  document.addEventListener('paste', (e) => {
    if (state !== 'running') return;
    e.preventDefault();
    const chars = Array.from(e.clipboardData ? e.clipboardData.getData('text/plain') : '');
    for (let i = 0; i < chars.length; i += PASTE_PIECE) {
      push({ text: chars.slice(i, i + PASTE_PIECE).join(''), shift: false, ctrl: false, alt: false, paste: true });
    }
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
      const out = [];
      for (let r = 0; r < ROWS; ++r) {
        let s = '';
        for (let c = 0; c < COLS; ++c) s += String.fromCodePoint(glyphs ? glyphs[cells[2 * (r * COLS + c)]] : 32);
        out.push(s.replace(/ +$/, ''));
      }
      return out;
    },
  };

  // A link may name the program to start: index.html?program=b
  const asked = new URLSearchParams(location.search).get('program');
  if (asked && PROGRAMS[asked]) start(asked);
})();
