// A fresh wine prefix in a temporary home, and Windows programs started in
// it, for the tests of the Windows build and of its installer. No display is
// needed: the program has no window of its own, and the stand-ins on PATH
// record what would have opened.
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn, spawnSync } = require('node:child_process');
const { ROOT, PORT, makeHome, call, until } = require('./lib');

const EXE = path.join(ROOT, 'build', 'windows', 'Melvora.exe');
const USER = os.userInfo().username;
const DOCS = 'מסמכים';

// A temporary home with the xdg-open stand-in and a wine prefix in it. The
// Documents known folder is pointed at a Hebrew name, so that every path the
// program makes under Documents has letters outside the ANSI code page.
function winePlace() {
  const h = makeHome({ browser: null });
  const prefix = path.join(h.dir, 'prefix');
  const env = {
    ...h.env,
    PATH: `${h.bin}:/usr/bin:/bin`,
    XDG_CONFIG_HOME: path.join(h.home, '.config'),
    XDG_DATA_HOME: path.join(h.home, '.local', 'share'),
    XDG_CACHE_HOME: path.join(h.home, '.cache'),
    WINEPREFIX: prefix,
    WINEDEBUG: '-all',
    // No Mono or Gecko installers (they would reach for the network), no
    // menu entries written for the desktop, and no explorer.exe: without a
    // display it waits forever for a desktop, so every folder shown through
    // it would leave a process behind. Switched off, starting it fails at
    // once, a failure the program ignores as it does on Windows.
    WINEDLLOVERRIDES: 'mscoree,mshtml=;winemenubuilder.exe=d;explorer.exe=d',
  };
  const wine = (args, opts = {}) =>
    spawnSync('wine', args, { env, encoding: 'utf8', timeout: 120000, ...opts });
  const users = path.join(prefix, 'drive_c', 'users', USER);
  return {
    h,
    env,
    wine,
    prefix,
    users,
    roaming: path.join(users, 'AppData', 'Roaming', 'Pardelo'),
    docs: path.join(users, DOCS),
    winDocs: `C:\\users\\${USER}\\${DOCS}`,
    create() {
      const t0 = Date.now();
      const boot = wine(['wineboot', '-i']);
      assert.equal(boot.status, 0, `wineboot: ${boot.stderr}`);
      fs.mkdirSync(this.docs, { recursive: true });
      const reg = wine([
        'reg',
        'add',
        'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders',
        '/v',
        'Personal',
        '/t',
        'REG_EXPAND_SZ',
        '/d',
        `%USERPROFILE%\\${DOCS}`,
        '/f',
      ]);
      assert.equal(reg.status, 0, `reg add: ${reg.stderr}`);
      return Date.now() - t0;
    },
    // Once our processes have ended, the prefix's own service processes and
    // its server end by themselves; wait for that before removing the files.
    // Should any be left, the server of this prefix ends them (it knows only
    // the processes this test started in it).
    remove() {
      const waited = spawnSync('wineserver', ['-w'], { env, timeout: 60000 });
      if (waited.status !== 0) spawnSync('wineserver', ['-k'], { env, timeout: 60000 });
      h.remove();
    },
  };
}

// Starts Melvora.exe (or the executable given, by its Linux or Windows path)
// under wine with the arguments given. Resolves once it serves its page on
// the fixed port, with the page and its token; stop() kills it by pid.
async function startExe(place, { exe = EXE, args = [], waitReady = true } = {}) {
  // A Windows program without a console writes nothing, and a pipe here would
  // be inherited by every wine process it starts.
  const proc = spawn('wine', [exe, ...args], { env: place.env, stdio: 'ignore' });
  const exited = new Promise((resolve) =>
    proc.on('exit', (code, signal) => resolve({ code, signal })),
  );
  const app = { proc, pid: proc.pid, exited };
  app.stop = async () => {
    if (proc.exitCode === null && proc.signalCode === null) {
      try {
        process.kill(proc.pid, 'SIGKILL');
      } catch {
        /* already gone */
      }
    }
    return exited;
  };
  if (!waitReady) return app;
  const page = await until(
    async () => {
      const r = await call(PORT, '/').catch(() => null);
      return r && r.status === 200 && r.body.includes('data-app="Pardelo"') ? r : null;
    },
    60000,
    100,
  );
  if (!page) {
    await app.stop();
    throw new Error(`${exe} did not serve on ${PORT}`);
  }
  app.page = page.body;
  app.token = (/var TOKEN = "([0-9a-f]*)"/.exec(page.body) || [])[1];
  app.api = (p, opts = {}) =>
    call(PORT, p, { ...opts, headers: { 'X-Token': app.token, ...(opts.headers || {}) } });
  return app;
}

// Whether the process ends within ms: its exit, or null. The timer is
// cleared either way, so that it cannot keep this file's process alive.
function endsWithin(app, ms) {
  let timer;
  const late = new Promise((resolve) => {
    timer = setTimeout(() => resolve(null), ms);
  });
  return Promise.race([app.exited, late]).finally(() => clearTimeout(timer));
}

module.exports = { USER, DOCS, winePlace, startExe, endsWithin };
