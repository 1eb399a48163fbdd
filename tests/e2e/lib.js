// Shared pieces of the end-to-end tests: a temporary home with recording
// stand-ins for the browser and the shell, the real program started in it,
// and raw HTTP requests over loopback.
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const net = require('node:net');
const http = require('node:http');
const { spawn, spawnSync } = require('node:child_process');

const ROOT = path.resolve(__dirname, '..', '..');
const BIN = process.env.MELVORA_BIN || path.join(ROOT, 'build', 'melvora');
const PORT = 47893;
const isRoot = process.getuid?.() === 0;

// A stand-in program: records its arguments (NUL-separated) in a file of its
// own under rec/, named so that a directory listing sorts them by time.
function standIn(dir, name, recDir) {
  const file = path.join(dir, name);
  fs.writeFileSync(
    file,
    `#!/bin/sh
f="${recDir}/$(/bin/date +%s%N)-$$-\${0##*/}"
printf '%s\\0' "$@" > "$f.part" && /bin/mv "$f.part" "$f"
`,
  );
  fs.chmodSync(file, 0o755);
  return file;
}

// Makes a temporary home: home/ (HOME), bin/ (PATH, with stand-ins for the
// browser and xdg-open), rec/ (what the stand-ins were asked).
function makeHome({ browser = 'chromium', shell = true } = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'melvora-e2e-'));
  const home = path.join(dir, 'home');
  const bin = path.join(dir, 'bin');
  const rec = path.join(dir, 'rec');
  for (const d of [home, bin, rec]) fs.mkdirSync(d);
  if (browser) standIn(bin, browser, rec);
  if (shell) standIn(bin, 'xdg-open', rec);
  const env = { HOME: home, PATH: bin, LANG: 'C.UTF-8' };
  return {
    dir,
    home,
    bin,
    rec,
    env,
    // Every recorded start so far, oldest first: { prog, args }.
    records() {
      return fs
        .readdirSync(rec)
        .filter((f) => !f.endsWith('.part'))
        .sort()
        .map((f) => {
          const raw = fs.readFileSync(path.join(rec, f), 'utf8');
          const args = raw.split('\0');
          args.pop();
          return { prog: f.replace(/^\d+-\d+-/, ''), args };
        });
    },
    // Waits until at least n starts are recorded, then a moment longer so that
    // one more than expected would show too; resolves the records.
    async settled(n, ms = 3000) {
      await until(() => this.records().length >= n, ms);
      await sleep(200);
      return this.records();
    },
    remove() {
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };
}

// The seven arguments every program window is opened with, and the flag the
// browser needs when the tests run as root.
function windowArgs(home, url, width, height) {
  const args = [
    `--app=${url}`,
    `--user-data-dir=${path.join(home, '.local', 'share', 'Pardelo', 'window')}`,
    '--no-first-run',
    '--no-default-browser-check',
    '--disable-features=Translate',
    '--autoplay-policy=no-user-gesture-required',
    `--window-size=${width},${height}`,
  ];
  if (isRoot) args.push('--no-sandbox');
  return args;
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function until(test, ms = 5000, step = 25) {
  const end = Date.now() + ms;
  for (;;) {
    const v = await test();
    if (v) return v;
    if (Date.now() > end) return v;
    await sleep(step);
  }
}

// Starts the program (or the binary given) in the home, with the command-line
// arguments given. Resolves once it answers on `port` (the fixed one unless
// given), with its page token. The process is stopped by stop(), by pid.
async function start(
  h,
  { port = PORT, waitReady = true, extraEnv = {}, args = [], bin = BIN } = {},
) {
  const proc = spawn(bin, args, {
    env: { ...h.env, ...extraEnv },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let stdout = '';
  let stderr = '';
  proc.stdout.on('data', (d) => {
    stdout += d;
  });
  proc.stderr.on('data', (d) => {
    stderr += d;
  });
  const exited = new Promise((resolve) =>
    proc.on('exit', (code, signal) => resolve({ code, signal })),
  );
  const app = {
    proc,
    pid: proc.pid,
    exited,
    port,
    get stdout() {
      return stdout;
    },
    get stderr() {
      return stderr;
    },
  };
  app.stop = () => stop(app);
  if (!waitReady) return app;
  const page = await until(async () => {
    const r = await get(port, '/').catch(() => null);
    return r && r.status === 200 && r.body.includes('data-app="Pardelo"') ? r : null;
  }, 5000);
  if (!page) {
    stop(app);
    throw new Error(`program did not serve on ${port}: ${stderr}`);
  }
  app.token = /var TOKEN = "([0-9a-f]+)"/.exec(page.body)[1];
  app.api = (p, opts = {}) =>
    call(port, p, { ...opts, headers: { 'X-Token': app.token, ...(opts.headers || {}) } });
  return app;
}

// Ends a program started by start() (SIGKILL by pid) and waits for it.
async function stop(app) {
  if (app.proc.exitCode === null && app.proc.signalCode === null) {
    try {
      process.kill(app.pid, 'SIGKILL');
    } catch {
      /* already gone */
    }
  }
  return app.exited;
}

// Whether the process ends within ms; resolves to its exit or null.
async function exitsWithin(app, ms) {
  let timer;
  const late = new Promise((resolve) => {
    timer = setTimeout(() => resolve(null), ms);
  });
  const result = await Promise.race([app.exited, late]);
  clearTimeout(timer);
  return result;
}

// One HTTP request with full control of the headers (Host included).
// Resolves { status, headers, body (text), closed } where closed tells that
// the server closed the connection after the reply.
function call(port, p, { method = 'GET', headers = {}, body, host = `127.0.0.1:${port}` } = {}) {
  return new Promise((resolve, reject) => {
    const hdrs = { ...headers };
    if (host !== null && !Object.keys(hdrs).some((k) => k.toLowerCase() === 'host'))
      hdrs.Host = host;
    const req = http.request(
      { host: '127.0.0.1', port, path: p, method, headers: hdrs, agent: false, setHost: false },
      (res) => {
        const chunks = [];
        res.on('data', (c) => chunks.push(c));
        res.on('end', () =>
          resolve({
            status: res.statusCode,
            headers: res.headers,
            body: Buffer.concat(chunks).toString('utf8'),
            closed: res.headers.connection === 'close',
          }),
        );
      },
    );
    req.on('error', reject);
    if (body !== undefined) req.write(body);
    req.end();
  });
}

const get = (port, p, opts) => call(port, p, { ...opts, method: 'GET' });

// Sends raw bytes on a fresh connection and collects everything the server
// sends back until it closes (or ms pass). Resolves { text, closed, ms }.
function raw(port, bytes, { ms = 15000 } = {}) {
  return new Promise((resolve) => {
    const t0 = Date.now();
    const sock = net.connect(port, '127.0.0.1');
    let text = '';
    let done = false;
    const finish = (closed) => {
      if (done) return;
      done = true;
      clearTimeout(timer);
      sock.destroy();
      resolve({ text, closed, ms: Date.now() - t0 });
    };
    const timer = setTimeout(() => finish(false), ms);
    sock.on('data', (d) => {
      text += d.toString('utf8');
    });
    sock.on('end', () => finish(true));
    sock.on('close', () => finish(true));
    sock.on('error', () => finish(true));
    sock.on('connect', () => {
      if (bytes) sock.write(bytes);
    });
    sock.setNoDelay(true);
  });
}

// Whether something accepts connections on the port.
function listening(port) {
  return new Promise((resolve) => {
    const s = net.connect(port, '127.0.0.1');
    s.on('connect', () => {
      s.destroy();
      resolve(true);
    });
    s.on('error', () => resolve(false));
  });
}

// For scripts run by hand (benchmarks): runs the script again under the
// shared port lock and exits with its status, unless this run already holds
// the lock, in which case it returns. Programs started under the lock must not
// inherit it (-o).
function holdPortLock(file) {
  if (process.env.MELVORA_PORT_LOCKED) return;
  const r = spawnSync(
    'flock',
    ['-o', '/tmp/melvora-e2e.lock', process.execPath, file, ...process.argv.slice(2)],
    {
      stdio: 'inherit',
      env: { ...process.env, MELVORA_PORT_LOCKED: '1' },
    },
  );
  process.exit(r.status ?? 1);
}

module.exports = {
  holdPortLock,
  ROOT,
  BIN,
  PORT,
  isRoot,
  makeHome,
  windowArgs,
  start,
  stop,
  exitsWithin,
  call,
  get,
  raw,
  listening,
  sleep,
  until,
};
