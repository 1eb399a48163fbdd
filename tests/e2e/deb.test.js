// The Debian package (make deb): its control data and files, lintian's
// errors, and the program unpacked from it into a scratch root: its menu and
// autostart entries, and /usr/bin/melvora serving its page, started by hand
// and as the autostart entry starts it at sign-in.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { ROOT, PORT, makeHome, start, windowArgs } = require('./lib');

const VERSION = /^project\(melvora VERSION ([0-9.]+) /m.exec(
  fs.readFileSync(path.join(ROOT, 'CMakeLists.txt'), 'utf8'),
)[1];
const ARCH = spawnSync('dpkg', ['--print-architecture'], { encoding: 'utf8' }).stdout.trim();
const DEB = path.join(ROOT, 'build', `melvora_${VERSION}_${ARCH}.deb`);
const skip = !fs.existsSync(DEB) && `${DEB} is not built (make deb)`;

const run = (cmd, args) => spawnSync(cmd, args, { encoding: 'utf8', maxBuffer: 16 << 20 });

// The keys of a desktop entry's [Desktop Entry] group.
function desktopEntry(file) {
  const entry = {};
  for (const line of fs.readFileSync(file, 'utf8').split('\n')) {
    const m = /^([A-Za-z0-9-]+(?:\[[a-z_]+\])?)=(.*)$/.exec(line);
    if (m) entry[m[1]] = m[2];
  }
  return entry;
}

test('the control data', { skip }, () => {
  const field = (name) => run('dpkg-deb', ['--field', DEB, name]).stdout.trim();
  assert.equal(field('Package'), 'melvora');
  assert.equal(field('Version'), VERSION);
  assert.equal(field('Architecture'), ARCH);
  const depends = field('Depends').split(/,\s*/);
  assert.ok(depends.includes('chromium | chromium-browser | microsoft-edge-stable'), depends);
  assert.ok(depends.includes('xdg-utils'), depends);
  // The shared libraries the program links, each with its version.
  for (const lib of ['libc6', 'libstdc++6', 'libsimdjson14'])
    assert.ok(
      depends.some((d) => d.startsWith(`${lib} (>= `)),
      `${lib} in ${depends}`,
    );
  const info = run('dpkg-deb', ['--info', DEB]);
  assert.equal(info.status, 0, info.stderr);
  assert.match(info.stdout, /Description: synagogue notice board/);
});

test('the files, their owners and modes', { skip }, () => {
  const list = run('dpkg-deb', ['--contents', DEB]);
  assert.equal(list.status, 0, list.stderr);
  const files = list.stdout
    .trim()
    .split('\n')
    .map((l) => l.split(/\s+/))
    .filter((f) => !f[0].startsWith('d'))
    .map((f) => [f[5], f[0], f[1]]);
  const file = (p, mode = '-rw-r--r--') => [p, mode, 'root/root'];
  assert.deepEqual(files.sort(), [
    file('./usr/bin/melvora', '-rwxr-xr-x'),
    file('./usr/share/applications/melvora.desktop'),
    file('./usr/share/doc/melvora/changelog.gz'),
    file('./usr/share/doc/melvora/copyright'),
    file('./usr/share/icons/hicolor/192x192/apps/melvora.png'),
    file('./usr/share/icons/hicolor/scalable/apps/melvora.svg'),
    file('./usr/share/melvora/melvora-autostart.desktop'),
  ]);
});

test('lintian finds no error', { skip, timeout: 120000 }, (t) => {
  const r = run('lintian', ['--fail-on', 'error', DEB]);
  const errors = r.stdout.split('\n').filter((l) => l.startsWith('E:'));
  assert.deepEqual(errors, []);
  assert.equal(r.status, 0, r.stdout + r.stderr);
  const warnings = r.stdout.split('\n').filter((l) => l.startsWith('W:'));
  t.diagnostic(`lintian warnings: ${warnings.length ? warnings.join('; ') : 'none'}`);
});

test('unpacked into a scratch root', { skip }, async (t) => {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'melvora-deb-'));
  t.after(() => fs.rmSync(root, { recursive: true, force: true }));
  const x = run('dpkg', ['-x', DEB, root]);
  assert.equal(x.status, 0, x.stderr);
  const bin = path.join(root, 'usr', 'bin', 'melvora');
  const menu = path.join(root, 'usr', 'share', 'applications', 'melvora.desktop');
  const autostart = path.join(root, 'usr', 'share', 'melvora', 'melvora-autostart.desktop');

  await t.test('the menu and autostart entries are valid and name the program', () => {
    const valid = run('desktop-file-validate', [menu, autostart]);
    assert.equal(valid.status, 0, valid.stdout + valid.stderr);
    const m = desktopEntry(menu);
    assert.deepEqual([m.Exec, m.Icon, m.Terminal], ['melvora', 'melvora', 'false']);
    assert.ok(
      fs.existsSync(
        path.join(root, 'usr', 'share', 'icons', 'hicolor', '192x192', 'apps', `${m.Icon}.png`),
      ),
    );
    const a = desktopEntry(autostart);
    assert.deepEqual([a.Exec, a['X-GNOME-Autostart-enabled']], ['melvora --screen', 'true']);
  });

  await t.test('/usr/bin/melvora serves its page and opens the editor', async () => {
    const h = makeHome();
    const app = await start(h, { bin });
    try {
      const page = (await app.api('/')).body;
      assert.ok(page.includes(`data-version="${VERSION}"`));
      assert.match(app.token, /^[0-9a-f]{48}$/);
      const recs = await h.settled(1);
      assert.deepEqual(recs, [
        { prog: 'chromium', args: windowArgs(h.home, `http://127.0.0.1:${PORT}/`, 1400, 900) },
      ]);
    } finally {
      await app.stop();
      h.remove();
    }
  });

  await t.test('the autostart entry starts the screen in full screen', async () => {
    const [prog, ...args] = desktopEntry(autostart).Exec.split(' ');
    assert.equal(prog, 'melvora');
    const h = makeHome();
    const app = await start(h, { bin, args });
    try {
      const [rec, ...more] = await h.settled(1);
      assert.deepEqual(more, []);
      assert.equal(rec.args[0], `--app=http://127.0.0.1:${PORT}/?screen=1`);
      assert.ok(rec.args.includes('--start-fullscreen'), rec.args.join(' '));
    } finally {
      await app.stop();
      h.remove();
    }
  });
});
