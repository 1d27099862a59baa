// Tests written for the page as it is to be, which fail on the page as it is
// today. They are skipped, with this reason printed, unless
// GUESS_WEB_RUN_KNOWN_FAILING=1. Each line: the test's name (or a pattern of
// names), the engines, and why. Empty this list as the page's changes land.
const ALL = ['chromium', 'firefox', 'webkit'];
export const KNOWN_FAILING = [
  // page_window_test.mjs and page_test.mjs
  { test: /: named in words within 10 s/, engines: ALL,
    why: 'no message names a broken file: a missing guess_a.data leaves "Loading…", a broken editions.js shows nothing' },
  { test: /^(1280 x 720|1366 x 768): the whole screen/, engines: ALL,
    why: 'the screen is sized from the whole window height, the header not counted: its bottom rows are below the view' },
  { test: /^zoom from 50 % to 300 %/, engines: ALL,
    why: 'the screen runs out of the view below as the zoom grows (the header not counted); in WebKitGTK the scale is chosen in CSS pixels as if no zoom' },
  { test: 'a resize or a zoom keeps the screen whole, crisp and as large as the window allows', engines: ALL,
    why: 'the screen is sized from the whole window height, the header and the keys row not counted; Firefox: a scrollbar that ' +
      'appears after the layout fires no resize ("500 x 380 at 1: as wide as it fits"); WebKitGTK: fewer device pixels at 200 % than at 100 %' },
  { test: "the README's lists: the browser's keys are neither cancelled nor typed, the game's are cancelled", engines: ['webkit'],
    why: 'WebKitGTK names Shift+Tab "Unidentified" (code "Tab"): the page leaves it to the browser' },
  { test: 'Tab and Shift+Tab typed on a real X keyboard reach the game, and the focus stays', engines: ['webkit'],
    why: 'WebKitGTK names Shift+Tab "Unidentified" (code "Tab"): the page does not cancel it' },
  // page_more_test.mjs: written for the page's new modules and files.
  { test: 'the layout follows the space: a header grown by a long message leaves the screen in view', engines: ALL,
    why: 'the layout follows only a resize of the window' },
  { test: "a key the engine leaves unnamed is taken by its place: WebKit's Shift+Tab reaches the game", engines: ALL,
    why: 'a key named "Unidentified" is left to the browser' },
  { test: 'Ctrl+H, Ctrl+I and Ctrl+M are Backspace, Tab and Enter; Ctrl+A types its glyph, Ctrl+G beeps', engines: ALL,
    why: 'the page gives the game only the Ctrl keys of its own list' },
  { test: /: a message naming it within 10 s|^LOGO\.BMP .*: named, and guess_a plays on/, engines: ALL,
    why: 'the site has no guess.wasm, guess.js, keys.js, files.js or LOGO.BMP of its own, and names no broken file' },
  { test: /^figures: the first load of guess_a/, engines: ALL,
    why: 'the first load is 114 KB gzip and fetches the logo before the first screen; the site is 761 KB' },
];
