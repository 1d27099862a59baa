// Tests written for the page as it is to be, which fail on the page as it is
// today. They are skipped, with this reason printed, unless
// GUESS_WEB_RUN_KNOWN_FAILING=1. Each line: the test's name (or a pattern of
// names), the engines, and why. Empty this list as the page's changes land.
const ALL = ['chromium', 'firefox', 'webkit'];
export const KNOWN_FAILING = [];
