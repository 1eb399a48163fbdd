// Shared pieces of the installer's tests and benchmark: the installer and the
// builds it is tested with, a wine prefix with a recording stand-in for Edge,
// the installer's places and registry values, and the copy that serves.
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { ROOT, PORT, call, until, listening } = require('./lib');
const { winePlace, USER } = require('./wine-lib');

const OUT = path.join(ROOT, 'build', 'windows');
const VERSION = /^project\(melvora VERSION ([0-9.]+) /m.exec(
  fs.readFileSync(path.join(ROOT, 'CMakeLists.txt'), 'utf8'),
)[1];
const SETUP = path.join(OUT, `Melvora-Setup-${VERSION}.exe`);
const EXE = path.join(OUT, 'Melvora.exe');
const OLDER_EXE = path.join(OUT, 'Melvora-older.exe');
const RECORDER = path.join(OUT, 'record_args.exe');
const OLDER = '0.9.0';
const missing = [SETUP, OLDER_EXE, RECORDER].filter((f) => !fs.existsSync(f));

const WIN_HOME = `C:\\users\\${USER}`;
const WIN_DIR = `${WIN_HOME}\\AppData\\Local\\Programs\\Melvora`;
const WIN_EXE = `${WIN_DIR}\\Melvora.exe`;
const UNINSTALL_KEY = 'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Melvora';
const RUN_KEY = 'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run';
// The Windows file time of 1970-01-01, in 100 ns steps.
const EPOCH_TICKS = 116444736000000000n;

// The arguments of a program window opened by Edge, as Windows passes them.
function edgeArgs(pagePath, width, height, fullScreen) {
  return [
    `--app=http://127.0.0.1:${PORT}${pagePath}`,
    `--user-data-dir=${WIN_HOME}\\AppData\\Local\\Pardelo\\window`,
    '--no-first-run',
    '--no-default-browser-check',
    '--disable-features=Translate',
    '--autoplay-policy=no-user-gesture-required',
    `--window-size=${width},${height}`,
    ...(fullScreen ? ['--start-fullscreen'] : []),
  ];
}
const EDITOR = edgeArgs('/', 1400, 900, false);
const SCREEN = edgeArgs('/?screen=1', 1600, 900, true);

// The prefix with the Edge stand-in and the places the installer writes to.
function installPlace() {
  const place = winePlace();
  const edge = path.join(
    place.prefix,
    'drive_c',
    'Program Files',
    'Microsoft',
    'Edge',
    'Application',
  );
  const local = path.join(place.users, 'AppData', 'Local');
  const roaming = path.join(place.users, 'AppData', 'Roaming');
  return {
    ...place,
    dir: path.join(local, 'Programs', 'Melvora'),
    startMenu: path.join(roaming, 'Microsoft', 'Windows', 'Start Menu', 'Programs', 'Melvora.lnk'),
    desktop: path.join(place.users, 'Desktop', 'Melvora.lnk'),
    addEdge() {
      fs.mkdirSync(edge, { recursive: true });
      fs.copyFileSync(RECORDER, path.join(edge, 'msedge.exe'));
    },
    // Every window asked of Edge so far, oldest first: { ms (since 1970), args }.
    windows() {
      const rec = path.join(edge, 'rec');
      if (!fs.existsSync(rec)) return [];
      return fs
        .readdirSync(rec)
        .filter((f) => !f.endsWith('.part'))
        .sort()
        .map((f) => {
          const args = fs.readFileSync(path.join(rec, f), 'utf8').split('\0');
          args.pop();
          const ms = Number((BigInt(f.split('-')[0]) - EPOCH_TICKS) / 10000n);
          return { ms, args };
        });
    },
    // A value in the user's registry, or null when it is not there.
    reg(key, name) {
      const r = place.wine(['reg', 'query', key, '/v', name]);
      if (r.status !== 0) return null;
      const line = r.stdout.split(/\r?\n/).find((l) => l.trim().startsWith(`${name} `));
      return line ? line.trim().split(/\s{4}/).slice(2).join('    ') : null;
    },
  };
}

// Runs an installer or uninstaller under wine and resolves { status, ms }.
// Its output is not piped: the copies of the program that it starts would
// hold the pipe open.
function runWine(place, args) {
  return new Promise((resolve) => {
    const t0 = Date.now();
    const proc = spawn('wine', args, { env: place.env, stdio: 'ignore' });
    const timer = setTimeout(() => proc.kill('SIGKILL'), 120000);
    proc.on('exit', (code) => {
      clearTimeout(timer);
      resolve({ status: code, ms: Date.now() - t0 });
    });
  });
}

// Whether the .lnk file leads to the installed program: the target's path
// stands in it in the ANSI or the UTF-16 form.
function leadsToProgram(lnk) {
  const bytes = fs.readFileSync(lnk);
  return (
    bytes.includes(Buffer.from(WIN_EXE, 'latin1')) ||
    bytes.includes(Buffer.from(WIN_EXE, 'utf16le'))
  );
}

// The program serving on the fixed port: its version, token and API.
async function serving(ms = 60000) {
  const page = await until(
    async () => {
      const r = await call(PORT, '/').catch(() => null);
      return r && r.status === 200 && r.body.includes('data-app="Pardelo"') ? r.body : null;
    },
    ms,
    100,
  );
  assert.ok(page, 'a copy serves on the fixed port');
  const token = /var TOKEN = "([0-9a-f]+)"/.exec(page)[1];
  return {
    version: /data-version="([0-9.]+)"/.exec(page)[1],
    token,
    api: (p, opts = {}) =>
      call(PORT, p, { ...opts, headers: { 'X-Token': token, ...(opts.headers || {}) } }),
  };
}

// Ends the copy that serves on the port, one the installer started, by its
// own request to quit, and waits until the port is free.
async function quitServing() {
  const copy = await serving();
  const r = await copy.api('/api/quit', { method: 'POST', body: '{}' });
  assert.equal(r.status, 200);
  assert.ok(await until(async () => !(await listening(PORT)), 15000), 'the copy ended');
}

module.exports = {
  VERSION,
  SETUP,
  EXE,
  OLDER_EXE,
  OLDER,
  missing,
  WIN_DIR,
  WIN_EXE,
  UNINSTALL_KEY,
  RUN_KEY,
  EDITOR,
  SCREEN,
  installPlace,
  runWine,
  leadsToProgram,
  serving,
  quitServing,
};
