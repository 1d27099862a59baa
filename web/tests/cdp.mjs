// A small client of the browser's DevTools protocol over the pipe that
// chromium opens with --remote-debugging-pipe: no port, no download, nothing
// beyond the browser the machine already has.
import { spawn } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export class Browser {
  static async launch({ executable = process.env.GUESS_CHROMIUM || '/usr/bin/chromium', width = 1280, height = 860 } = {}) {
    const profile = mkdtempSync(join(tmpdir(), 'guess-web-profile-'));
    const args = [
      '--headless=new', '--remote-debugging-pipe', `--user-data-dir=${profile}`, '--no-first-run',
      '--no-default-browser-check', '--disable-extensions', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--mute-audio', '--disable-dev-shm-usage', '--autoplay-policy=no-user-gesture-required',
      `--window-size=${width},${height}`, '--force-device-scale-factor=1', '--hide-scrollbars',
      // Root in a container has no user namespaces for the sandbox.
      ...(process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : []),
      'about:blank',
    ];
    const child = spawn(executable, args, { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
    let log = '';
    child.stderr.on('data', (d) => { log = (log + d).slice(-4000); });
    const b = new Browser(child, profile, () => log);
    await b.attach();
    return b;
  }

  constructor(child, profile, log) {
    this.child = child;
    this.profile = profile;
    this.log = log;
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = [];
    this.buffer = '';
    this.exited = new Promise((resolve) => child.on('exit', resolve));
    child.stdio[4].on('data', (d) => this.receive(d));
    child.on('exit', () => {
      for (const { reject } of this.pending.values()) reject(new Error(`browser exited:\n${log()}`));
      this.pending.clear();
    });
  }

  receive(data) {
    this.buffer += data.toString('utf8');
    let end;
    while ((end = this.buffer.indexOf('\0')) >= 0) {
      const msg = JSON.parse(this.buffer.slice(0, end));
      this.buffer = this.buffer.slice(end + 1);
      if (msg.id && this.pending.has(msg.id)) {
        const { resolve, reject, method } = this.pending.get(msg.id);
        this.pending.delete(msg.id);
        if (msg.error) reject(new Error(`${method}: ${msg.error.message}`));
        else resolve(msg.result);
      } else if (msg.method) {
        for (const l of this.listeners) l(msg);
      }
    }
  }

  send(method, params = {}, sessionId = this.session) {
    const id = this.nextId++;
    const msg = { id, method, params };
    if (sessionId) msg.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject, method });
      this.child.stdio[3].write(JSON.stringify(msg) + '\0');
    });
  }

  async attach() {
    const { targetInfos } = await this.send('Target.getTargets', {}, null);
    const page = targetInfos.find((t) => t.type === 'page');
    const { sessionId } = await this.send('Target.attachToTarget', { targetId: page.targetId, flatten: true }, null);
    this.session = sessionId;
    await this.send('Page.enable');
    await this.send('Runtime.enable');
    this.listeners.push((m) => {
      if (m.method === 'Runtime.exceptionThrown') this.errors.push(m.params.exceptionDetails);
      if (m.method === 'Runtime.consoleAPICalled') this.console.push(m.params.args.map((a) => a.value).join(' '));
    });
    this.errors = [];
    this.console = [];
  }

  async goto(url, timeoutMs = 20000) {
    let l, timer;
    const loaded = new Promise((resolve, reject) => {
      l = (m) => {
        if (m.method === 'Page.loadEventFired') resolve();
      };
      this.listeners.push(l);
      timer = setTimeout(() => reject(new Error(`${url} did not load in ${timeoutMs} ms`)), timeoutMs);
    });
    try {
      await this.send('Page.navigate', { url });
      await loaded;
    } finally {
      clearTimeout(timer);
      this.listeners.splice(this.listeners.indexOf(l), 1);
    }
  }

  // Evaluates an expression in the page and gives its value (promises awaited).
  async eval(expression) {
    const r = await this.send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true });
    if (r.exceptionDetails) throw new Error(`${expression}: ${r.exceptionDetails.exception?.description || r.exceptionDetails.text}`);
    return r.result.value;
  }

  // Processor time (seconds) used so far by the browser and every process it started (Linux).
  processorTime() {
    const procs = new Map();
    for (const d of readdirSync('/proc')) {
      if (!/^\d+$/.test(d)) continue;
      try {
        const st = readFileSync(`/proc/${d}/stat`, 'utf8');
        const f = st.slice(st.lastIndexOf(')') + 2).split(' ');
        procs.set(d, { parent: f[1], ticks: Number(f[11]) + Number(f[12]) });
      } catch (e) { /* gone meanwhile */ }
    }
    const mine = new Set([String(this.child.pid)]);
    for (let grew = true; grew;) {
      grew = false;
      for (const [pid, p] of procs) {
        if (!mine.has(pid) && mine.has(p.parent)) {
          mine.add(pid);
          grew = true;
        }
      }
    }
    let ticks = 0;
    for (const pid of mine) ticks += procs.get(pid)?.ticks || 0;
    return ticks / 100;  // clock ticks of 10 ms
  }

  async close() {
    try {
      await Promise.race([this.send('Browser.close', {}, null), new Promise((r) => setTimeout(r, 2000))]);
    } catch (e) { /* already gone */ }
    const gone = await Promise.race([this.exited.then(() => true), new Promise((r) => setTimeout(() => r(false), 3000))]);
    if (!gone) this.child.kill('SIGKILL');
    rmSync(this.profile, { recursive: true, force: true });
  }
}
