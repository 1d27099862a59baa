// The screen: the console's text and graphics modes painted on canvases,
// the cursor, and the layout that gives the screen the space it has.
export const COLS = 80, ROWS = 25;
const CELL_W = 9, CELL_H = 16;  // the VGA's text cells: 720 x 400
const W = COLS * CELL_W, H = ROWS * CELL_H;

const SCREEN_WORDS = "The program's 80 by 25 text screen; its text follows as rows";
const LOGO_WORDS = 'The logo: the title NUMERON ARVAUS in orange letters above the numbers 1 to 100 in ten rows, ' +
                   'each row in its own colour of the rainbow, on a starry sky from purple to orange';

// An engine that keeps devicePixelRatio at 1 under zoom (WebKit's, which
// names no Chrome in its user agent): its device pixels are not told, so
// there the scale is chosen in CSS pixels from the zoom as the window's
// sizes show it (its outer width stays, its inner one shrinks), and never
// smoothed; its viewport units grow with the zoom too, which the header's
// size takes back (--page-zoom).
const ZOOM_UNTOLD = /AppleWebKit/.test(navigator.userAgent) && !/Chrome\/|Chromium\/|Edg\//.test(navigator.userAgent);
function untoldZoom() {
  if (!ZOOM_UNTOLD || !(window.outerWidth > 0) || !(innerWidth > 0)) return 1;
  const z = outerWidth / innerWidth;
  return Math.abs(z - 1) < 0.03 ? 1 : z;  // a window's own frame is no zoom
}
// A whole number of device pixels per PC pixel where that fills at least this much of the space.
const FILL_MOST = 0.7;
// Below this (device pixels) the header's text no longer follows the window down.
const SMALL_WINDOW = [880, 500];

// ABGR as the canvas's bytes are laid out on a little-endian machine.
const pixel = (rgb, i) => 0xff000000 | (rgb[3 * i + 2] << 16) | (rgb[3 * i + 1] << 8) | rgb[3 * i];

// The scale (CSS px per PC px) for a picture of w x h in a space of room x tall CSS px, and whether to smooth.
export function chooseScale(w, h, room, tall, dpr, zoomUntold = ZOOM_UNTOLD) {
  // In whole device pixels (rounded down), so that the same space gives the same screen at every zoom.
  const fit = Math.max(0, Math.floor(Math.min(room / w, tall / h) * w * dpr) / (w * dpr));
  const whole = Math.floor(fit * dpr);
  const scale = whole >= 1 && whole / (fit * dpr) >= FILL_MOST ? whole / dpr : fit;
  return { scale, smooth: !zoomUntold && scale * dpr < 1 - 1e-6 };  // 1 / 0.9 * 0.9 is not quite 1
}

export function createScreen() {
  const $ = (id) => document.getElementById(id);
  const monitor = $('monitor'), screenBox = $('screen'), picture = $('picture'), keysRow = $('keys');
  const textCanvas = $('text'), blinkCanvas = $('blink'), graphicsCanvas = $('graphics'), cursorBox = $('cursor');
  const cursorCtx = cursorBox.getContext('2d'), textCtx = textCanvas.getContext('2d'), blinkCtx = blinkCanvas.getContext('2d');
  const graphicsCtx = graphicsCanvas.getContext('2d');
  const textImage = textCtx.createImageData(W, H), blinkImage = blinkCtx.createImageData(W, H);
  const textPixels = new Uint32Array(textImage.data.buffer), blinkPixels = new Uint32Array(blinkImage.data.buffer);
  const graphicsImage = graphicsCtx.createImageData(320, 200);

  // From the program: the cells' dots (16 rows of 9 bits per character, the leftmost dot in bit 8),
  // the characters as Unicode, the 16 colours.
  let font = null, glyphs = null, colors = null;
  const cells = new Uint8Array(ROWS * COLS * 2);
  let valid = false, mode = 'text';
  let cursor = { row: 1, col: 1, shape: 0 };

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
    const c = cells[2 * ((cursor.row - 1) * COLS + col - 1) + 1] & 15;
    cursorCtx.clearRect(0, 0, W, H);
    cursorCtx.fillStyle = `rgb(${colors[3 * c]},${colors[3 * c + 1]},${colors[3 * c + 2]})`;
    // The PC's cursor: its cell's last two dot rows (overwrite) or the whole cell (insert).
    cursorCtx.fillRect((col - 1) * CELL_W, (cursor.row - 1) * CELL_H + (underline ? CELL_H - 2 : 0), CELL_W, underline ? 2 : CELL_H);
  }

  // The screen in the space that the header and the keys row leave, so that
  // all of it is in view with no scrolling; laid out again whenever that
  // space changes (the window, the header's lines, the keys row, a
  // scrollbar, zoom). The header is sized in the window's own units, so
  // browser zoom, which keeps the window's device pixels, leaves the space
  // the same in device pixels and never makes the screen smaller.
  function layout() {
    const zoom = untoldZoom(), dpr = (window.devicePixelRatio || 1) * zoom;
    const root = document.documentElement;
    if (root.style.getPropertyValue('--page-zoom') !== String(zoom)) root.style.setProperty('--page-zoom', String(zoom));
    // The window in device pixels is the same at every zoom.
    root.classList.toggle('small-window', innerWidth * dpr < SMALL_WINDOW[0] || innerHeight * dpr < SMALL_WINDOW[1]);
    // The picture's own pixels: whole device pixels per pixel of it where they fill most of the space.
    const w = mode === 'graphics' ? 320 : W, h = mode === 'graphics' ? 200 : H;
    const space = monitor.getBoundingClientRect();  // in fractions of a pixel: whole ones vary with the zoom
    const room = space.width, tall = space.height - (keysRow.offsetParent ? keysRow.getBoundingClientRect().height : 0);
    // At 100 % every engine's CSS pixels are its device pixels: smoothed below one, as where zoom is told.
    const { scale, smooth } = chooseScale(w, h, room, tall, dpr, ZOOM_UNTOLD && zoom !== 1);
    screenBox.style.width = `${w * scale}px`;
    screenBox.style.height = `${h * scale}px`;
    screenBox.classList.toggle('smooth', smooth);
  }
  new ResizeObserver(layout).observe(monitor);
  layout();  // at once too: the observer's first report comes only with the next frame
  // A change of zoom that leaves the CSS size alone (none does today) still changes the device pixels.
  const watchZoom = () => {
    matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`).addEventListener('change', () => { layout(); watchZoom(); }, { once: true });
  };
  watchZoom();
  picture.setAttribute('aria-label', SCREEN_WORDS);

  return {
    setTables(f, g, c) { font = f; glyphs = g; colors = c; },
    // Paints the cells that changed; true when anything did.
    showText(view, row, col, shape) {
      showMode('text');
      let changed = !valid;
      for (let i = 0; i < view.length; i += 2) {
        if (valid && view[i] === cells[i] && view[i + 1] === cells[i + 1]) continue;
        cells[i] = view[i];
        cells[i + 1] = view[i + 1];
        paintCell(i >> 1, view[i], view[i + 1]);
        changed = true;
      }
      valid = true;
      if (changed) {
        textCtx.putImageData(textImage, 0, 0);
        blinkCtx.putImageData(blinkImage, 0, 0);
      }
      const moved = cursor.row !== row || cursor.col !== col || cursor.shape !== shape;
      cursor = { row, col, shape };
      let blinking = false;
      for (let i = 1; i < cells.length && !blinking; i += 2) blinking = (cells[i] & 0x80) !== 0;
      blinkCanvas.classList.toggle('blinking', blinking);
      placeCursor();
      return changed || moved;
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
      valid = false;  // the text mode starts from a fresh screen
    },
    // A new program: a fresh text screen.
    reset() { valid = false; cursor = { ...cursor, shape: 0 }; placeCursor(); },
    hideCursor() { cursorBox.hidden = true; },
    flash() {
      monitor.classList.add('flash');
      setTimeout(() => monitor.classList.remove('flash'), 120);
    },
    layout,
    get mode() { return mode; },
    get cursor() { return { ...cursor }; },
    get shown() { return mode === 'text' && valid; },
    // Whether the text screen shows anything but blanks.
    hasText() {
      for (let i = 0; i < cells.length; i += 2) if (cells[i] !== 32 && cells[i] !== 0) return true;
      return false;
    },
    cell(row, col) {
      const i = 2 * ((row - 1) * COLS + col - 1);
      return { ch: cells[i], attr: cells[i + 1] };
    },
    // Row r (from 0) as text, blanks at its end dropped.
    rowText(r) {
      let s = '';
      for (let c = 0; c < COLS; ++c) s += String.fromCodePoint(glyphs ? glyphs[cells[2 * (r * COLS + c)]] : 32);
      return s.replace(/ +$/, '');
    },
  };
}
