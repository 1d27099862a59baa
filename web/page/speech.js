// For screen readers: the screen's rows as text in the page, and what
// changed on it said in a polite live region, a moment after it settles.
import { ROWS } from './screen.js';

const SETTLE_MS = 250;

export function createSpeech(screen, typingRow) {
  const rowsBox = document.getElementById('rows'), said = document.getElementById('said');
  const rowBoxes = Array.from({ length: ROWS }, () => rowsBox.appendChild(document.createElement('div')));
  let spoken = new Array(ROWS).fill(''), timer = 0;

  function speak() {
    timer = 0;
    const now = Array.from({ length: ROWS }, (_, r) => (screen.shown ? screen.rowText(r) : ''));
    const changed = [];
    now.forEach((t, r) => {
      if (t === spoken[r]) return;
      rowBoxes[r].textContent = t;
      changed.push(r);
    });
    // The line being typed is the text field's to say; a row changed with others is read out.
    const typing = typingRow();
    const told = changed.length === 1 && changed[0] === typing ? [] : changed.filter((r) => now[r] !== '');
    spoken = now;
    if (!told.length) return;
    said.replaceChildren(...told.map((r) => {
      const p = document.createElement('p');
      p.textContent = now[r];
      return p;
    }));
  }

  return {
    changed() { if (!timer) timer = setTimeout(speak, SETTLE_MS); },
  };
}
