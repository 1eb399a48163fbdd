// The Windows installer (make installer) under wine, in a fresh prefix:
// silent installs and their choices, the installed program, the start entry
// at sign-in, installing over a running copy, an upgrade over a running older
// build, and the silent uninstall that leaves the board's files.
//
// A recording stand-in for msedge.exe (record_args.exe) sits where the
// program looks for Edge, so that every window the installed program opens
// is recorded with its full command line and nothing opens.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { ROOT, PORT, until, listening } = require('./lib');
const { startExe, endsWithin } = require('./wine-lib');
const { holder, ours } = require('./startup-lib');
const {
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
} = require('./installer-lib');

const skip = missing.length > 0 && `not built (make installer): ${missing.join(' ')}`;

// The board's files and the saved files, by name, with their bytes.
function boardFiles(place) {
  const files = {};
  const walk = (dir, name) => {
    for (const f of fs.readdirSync(dir, { withFileTypes: true })) {
      const full = path.join(dir, f.name);
      if (f.isDirectory()) walk(full, `${name}/${f.name}`);
      else files[`${name}/${f.name}`] = fs.readFileSync(full);
    }
  };
  walk(place.roaming, 'Pardelo');
  walk(path.join(place.docs, 'Melvora'), 'Documents');
  return files;
}

test('the installer is a 64-bit Windows program', { skip }, (t) => {
  const dump = spawnSync('x86_64-w64-mingw32-objdump', ['-f', SETUP], { encoding: 'utf8' });
  assert.equal(dump.status, 0, dump.stderr);
  assert.match(dump.stdout, /file format pei-x86-64/);
  t.diagnostic(`${path.basename(SETUP)}: ${fs.statSync(SETUP).size} bytes`);
});

test('under wine', { skip, timeout: 900000 }, async (t) => {
  const place = installPlace();
  // The copy this test started itself, if one runs; copies the installer
  // started end by their own request to quit, and whatever is left in the
  // prefix by its wine server when the prefix is removed.
  let running = null;
  t.after(async () => {
    await running?.stop();
    if (await listening(PORT)) spawnSync('wineserver', ['-k'], { env: place.env });
    place.remove();
  });
  const made = place.create();
  place.addEdge();
  t.diagnostic(`fresh wine prefix made in ${made} ms`);
  const olderSetup = path.join(place.h.dir, `Melvora-Setup-${OLDER}.exe`);
  const built = spawnSync(
    path.join(ROOT, 'scripts', 'build-installer'),
    [OLDER_EXE, OLDER, olderSetup],
    { encoding: 'utf8' },
  );
  assert.equal(built.status, 0, built.stderr);

  await t.test('a copy that would not quit stops the install before any change', async () => {
    const stuck = await holder(ours(VERSION, null));
    try {
      const r = await runWine(place, [SETUP, '/S']);
      assert.equal(r.status, 2, 'the installer gave up');
    } finally {
      await stuck.close();
    }
    assert.equal(fs.existsSync(place.dir), false);
    assert.equal(place.reg(UNINSTALL_KEY, 'DisplayName'), null);
  });

  await t.test('a silent install with the defaults', async () => {
    const r = await runWine(place, [SETUP, '/S']);
    assert.equal(r.status, 0);
    t.diagnostic(`silent install under wine: ${r.ms} ms`);
    assert.deepEqual(fs.readdirSync(place.dir).sort(), ['Melvora.exe', 'uninstall.exe']);
    assert.ok(fs.readFileSync(path.join(place.dir, 'Melvora.exe')).equals(fs.readFileSync(EXE)));
    assert.ok(leadsToProgram(place.startMenu), 'the Start-menu shortcut');
    assert.ok(leadsToProgram(place.desktop), 'the desktop shortcut');
    const entry = {
      DisplayName: 'Melvora',
      DisplayVersion: VERSION,
      Publisher: 'Pardelo',
      DisplayIcon: `${WIN_EXE},0`,
      InstallLocation: WIN_DIR,
      UninstallString: `"${WIN_DIR}\\uninstall.exe"`,
      QuietUninstallString: `"${WIN_DIR}\\uninstall.exe" /S`,
      NoModify: '0x1',
    };
    for (const [name, value] of Object.entries(entry))
      assert.equal(place.reg(UNINSTALL_KEY, name), value, name);
    assert.ok(Number(place.reg(UNINSTALL_KEY, 'EstimatedSize')) > 1000, 'the size in KB');
    assert.equal(place.reg(RUN_KEY, 'Melvora'), null, 'no start entry unless asked');
    assert.deepEqual(place.windows(), [], 'nothing started');
  });

  await t.test('the installed program serves its page with the token', async () => {
    running = await startExe(place, { exe: WIN_EXE });
    assert.ok(running.page.includes(`data-version="${VERSION}"`));
    assert.match(running.token, /^[0-9a-f]{48}$/);
    await until(() => place.windows().length === 1, 20000);
    assert.deepEqual(
      place.windows().map((w) => w.args),
      [EDITOR],
    );
    // A board, its daily copy, a picture and a saved backup file.
    const post = (p, body) => running.api(p, { method: 'POST', body: JSON.stringify(body) });
    assert.equal((await post('/api/data', { v: 1, settings: { shul: 'אוהל משה' } })).status, 200);
    assert.equal(
      (await post('/api/mediaput', { data: 'data:image/png;base64,iVBORw0KGgo=' })).status,
      200,
    );
    assert.equal((await post('/api/backupfile', { name: 'לוח', data: { v: 1 } })).status, 200);
  });
  const before = boardFiles(place);

  await t.test('installing over the running copy with the start entry', async () => {
    const seen = place.windows().length;
    const r = await runWine(place, [SETUP, '/S', '/AUTOSTART=1', '/DESKTOP=0']);
    assert.equal(r.status, 0);
    assert.deepEqual(
      await endsWithin(running, 15000),
      { code: 0, signal: null },
      'it was asked to quit',
    );
    running = null;
    assert.equal(place.reg(RUN_KEY, 'Melvora'), `"${WIN_EXE}" --screen`);
    assert.equal(fs.existsSync(place.desktop), false, 'the desktop shortcut is gone');
    // The silent install brought the board back as the start entry would.
    const copy = await serving();
    assert.equal(copy.version, VERSION);
    await until(() => place.windows().length > seen, 20000);
    assert.deepEqual(
      place
        .windows()
        .slice(seen)
        .map((w) => w.args),
      [SCREEN],
    );
    assert.deepEqual(boardFiles(place), before, 'every file is kept');
    await quitServing();
  });

  await t.test(
    'the start entry at sign-in opens the screen in full screen; a second hands over',
    async () => {
      const entry = place.reg(RUN_KEY, 'Melvora');
      const [, exe, flag] = /^"([^"]+)" (.+)$/.exec(entry);
      const seen = place.windows().length;
      const t0 = Date.now();
      running = await startExe(place, { exe, args: [flag] });
      await until(() => place.windows().length > seen, 20000);
      const first = place.windows().slice(seen);
      assert.deepEqual(
        first.map((w) => w.args),
        [SCREEN],
        'the screen and no editor',
      );
      t.diagnostic(`start at sign-in under wine to the browser's start: ${first[0].ms - t0} ms`);
      const second = await startExe(place, { exe, args: [flag], waitReady: false });
      assert.deepEqual(
        await endsWithin(second, 30000),
        { code: 0, signal: null },
        'the second ends',
      );
      await until(() => place.windows().length > seen + 1, 20000);
      assert.deepEqual(
        place
          .windows()
          .slice(seen + 1)
          .map((w) => w.args),
        [SCREEN],
      );
      assert.equal((await running.api('/api/ping')).status, 200, 'the first keeps serving');
    },
  );

  await t.test('an install without choices keeps those of the installed copy', async () => {
    const seen = place.windows().length;
    const keep = await runWine(place, [SETUP, '/S']);
    assert.equal(keep.status, 0);
    assert.deepEqual(await endsWithin(running, 15000), { code: 0, signal: null });
    running = null;
    assert.equal(place.reg(RUN_KEY, 'Melvora'), `"${WIN_EXE}" --screen`);
    assert.equal(fs.existsSync(place.desktop), false);
    await until(() => place.windows().length > seen, 20000);
    const again = place.windows().length;
    assert.deepEqual(
      place
        .windows()
        .slice(seen)
        .map((w) => w.args),
      [SCREEN],
      'started again as the start entry would',
    );
    const undo = await runWine(place, [SETUP, '/S', '/AUTOSTART=0', '/DESKTOP=1']);
    assert.equal(undo.status, 0);
    assert.equal(place.reg(RUN_KEY, 'Melvora'), null, 'the start entry is gone');
    assert.ok(leadsToProgram(place.desktop), 'the desktop shortcut is back');
    // Without a start entry the board comes back as the editor.
    await until(() => place.windows().length > again, 20000);
    assert.deepEqual(
      place
        .windows()
        .slice(again)
        .map((w) => w.args),
      [EDITOR],
    );
  });

  await t.test(
    'a silent uninstall removes the program, stops it, and keeps the board',
    async () => {
      const r = await runWine(place, [path.join(place.dir, 'uninstall.exe'), '/S']);
      assert.equal(r.status, 0);
      // The uninstaller goes on from a copy of itself in the temporary folder.
      assert.ok(await until(() => !fs.existsSync(place.dir), 60000), 'the program folder is gone');
      assert.ok(await until(async () => !(await listening(PORT)), 15000), 'the running copy ended');
      // The uninstall entry is the copy's last step: the links go before it,
      // after the folder.
      assert.ok(
        await until(() => place.reg(UNINSTALL_KEY, 'DisplayName') === null, 30000, 250),
        'the uninstall entry is gone',
      );
      assert.equal(fs.existsSync(place.startMenu), false);
      assert.equal(fs.existsSync(place.desktop), false);
      assert.deepEqual(
        boardFiles(place),
        before,
        'data.json, the copies, the picture, the saved file',
      );
    },
  );

  await t.test('an upgrade over a running older build keeps the board', async () => {
    const old = await runWine(place, [olderSetup, '/S']);
    assert.equal(old.status, 0);
    running = await startExe(place, { exe: WIN_EXE });
    assert.ok(running.page.includes(`data-version="${OLDER}"`));
    const board = JSON.parse((await running.api('/api/state')).body).data;
    assert.deepEqual(board, { v: 1, settings: { shul: 'אוהל משה' } }, 'the board came back');

    const r = await runWine(place, [SETUP, '/S']);
    assert.equal(r.status, 0);
    assert.deepEqual(
      await endsWithin(running, 15000),
      { code: 0, signal: null },
      'the old one quit',
    );
    running = null;
    const copy = await serving();
    assert.equal(copy.version, VERSION, 'the new one serves');
    assert.deepEqual(JSON.parse((await copy.api('/api/state')).body).data, board);
    assert.deepEqual(boardFiles(place), before, 'every file is kept');
    assert.ok(fs.readFileSync(path.join(place.dir, 'Melvora.exe')).equals(fs.readFileSync(EXE)));
    assert.equal(place.reg(UNINSTALL_KEY, 'DisplayVersion'), VERSION);
    await quitServing();
  });
});
