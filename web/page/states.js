// The page's states, and the one place where they change: choosing (nothing
// runs), loading (a program's files on their way), running, ended. Every
// move is checked against the moves the page makes; the rest of the page
// asks or listens, and never sets a state itself.
const MOVES = {
  choosing: ['loading'],
  loading: ['running', 'choosing'],  // started, or its files did not arrive whole
  running: ['ended'],
  ended: ['loading'],
};

export function createStates() {
  let now = 'choosing';
  const listeners = [];
  return {
    get now() { return now; },
    is(...names) { return names.includes(now); },
    go(next) {
      if (!MOVES[now].includes(next)) throw new Error(`the page cannot go from ${now} to ${next}`);
      const before = now;
      now = next;
      for (const l of listeners) l(next, before);
    },
    onChange(l) { listeners.push(l); },
  };
}
