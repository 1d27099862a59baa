// Tests written for the page as it is to be, which fail on the page as it is
// today. They are skipped, with this reason printed, unless
// GUESS_WEB_RUN_KNOWN_FAILING=1. Each line: the test's name (or a pattern of
// names), the engines, and why. Empty this list as the page's changes land.
const ALL = ['chromium', 'firefox', 'webkit'];
export const KNOWN_FAILING = [
  { test: /: named in words within 10 s/, engines: ALL,
    why: 'no message names a broken file: a missing guess_a.data leaves "Loading…", a broken editions.js shows nothing' },
  { test: /^(1280 x 720|1366 x 768): the whole screen in view/, engines: ALL,
    why: 'the screen is sized from the whole window height, the header not counted: its bottom rows are below the view' },
  { test: /^1280 x 800: the whole screen in view/, engines: ['firefox'],
    why: 'the screen is sized from the whole window height, the header not counted; the scrollbar that follows' },
  { test: /^zoom from 50 % to 300 %/, engines: ALL,
    why: 'the screen runs out of the view below as the zoom grows (the header not counted); in WebKitGTK the scale is chosen in CSS pixels as if no zoom' },
  { test: 'a resize or a zoom keeps the screen whole, crisp and as large as the window allows', engines: ['firefox', 'webkit'],
    why: 'Firefox: a scrollbar that appears after the layout fires no resize ("500 x 380 at 1: as wide as it fits"); WebKitGTK: fewer device pixels at 200 % than at 100 %' },
  { test: "the README's lists: the browser's keys are neither cancelled nor typed, the game's are cancelled", engines: ['webkit'],
    why: 'WebKitGTK names Shift+Tab "Unidentified" (code "Tab"): the page leaves it to the browser' },
  { test: 'Tab and Shift+Tab typed on a real X keyboard reach the game, and the focus stays', engines: ['webkit'],
    why: 'WebKitGTK names Shift+Tab "Unidentified" (code "Tab"): the page does not cancel it' },
];
