// The one thing the program sees of the page (its Module.page): the
// screen's tables and frames, the key events, the beep, its end, and drive
// A:'s files. Each call is handed to the part of the page that does it.
export function createHost({ screen, keys, speech, sound, drive, ended, firstScreen }) {
  let seenText = false;
  function textChanged() {
    keys.mirrorLine();
    speech.changed();
  }
  return {
    setTables(font, glyphs, colors) { screen.setTables(font, glyphs, colors); },
    showText(view, row, col, shape) {
      if (screen.showText(view, row, col, shape)) textChanged();
      if (!seenText && screen.hasText()) {
        seenText = true;
        firstScreen();
      }
    },
    showGraphics(pixels, rgb) {
      screen.showGraphics(pixels, rgb);
      textChanged();
    },
    takeEvent() { return keys.take(); },
    dropEvents() { keys.drop(); },
    waitEvent(ms) { return keys.wait(ms); },
    beep() {
      screen.flash();
      sound.beep();
    },
    // Resolves when drive A: holds the files the page gives it (or they could not be had).
    driveReady() { return drive(); },
    programEnded(status, how) {
      screen.hideCursor();
      ended(status, how);
      textChanged();
    },
  };
}
