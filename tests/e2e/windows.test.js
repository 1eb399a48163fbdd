// The Windows executable, cross-built by `make windows`, under wine: its
// imports, the platform layer against the real Win32 calls, and the program
// itself served over loopback to this Linux test. A fresh wine prefix in a
// temporary home, no display. Wine has no Edge, so every window falls back to
// the shell hand-off: rundll32 and url.dll hand it to wine's winebrowser,
// which calls xdg-open on Linux, and a recording stand-in for xdg-open sits
// first on PATH: nothing opens, and the test sees what would have.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { ROOT, PORT, call, raw, listening } = require('./lib');
const { winePlace, startExe, endsWithin } = require('./wine-lib');

const OUT = path.join(ROOT, 'build', 'windows');
const EXE = path.join(OUT, 'Melvora.exe');
const CHECK = path.join(OUT, 'platform_check.exe');
const skip = !fs.existsSync(EXE) && 'build/windows/Melvora.exe is not built (make windows)';

const BAD_DATA = '{"error":"המידע שנשלח לא תקין"}\n';
// The DLLs every Windows 10 has; the executable may import nothing else
// (no C++ runtime, no pthreads, no zlib beside it).
const SYSTEM_DLLS = new Set([
  'kernel32.dll',
  'msvcrt.dll',
  'ws2_32.dll',
  'mswsock.dll',
  'bcrypt.dll',
  'advapi32.dll',
  'user32.dll',
  'shell32.dll',
  'ole32.dll',
]);
async function post(app, p, body) {
  const r = await app.api(p, {
    method: 'POST',
    body: typeof body === 'string' ? body : JSON.stringify(body),
  });
  return { status: r.status, body: r.body, json: JSON.parse(r.body) };
}

test('the executable imports only system DLLs and opens no console', { skip }, (t) => {
  const dump = spawnSync('x86_64-w64-mingw32-objdump', ['-p', EXE], {
    encoding: 'utf8',
    maxBuffer: 64 << 20,
  });
  assert.equal(dump.status, 0, dump.stderr);
  const dlls = [...dump.stdout.matchAll(/DLL Name: (\S+)/g)].map((m) => m[1].toLowerCase());
  assert.ok(dlls.includes('kernel32.dll') && dlls.includes('ws2_32.dll'), dlls.join(' '));
  assert.deepEqual(
    dlls.filter((d) => !SYSTEM_DLLS.has(d)),
    [],
    dlls.join(' '),
  );
  assert.match(dump.stdout, /Subsystem\s+00000002\s+\(Windows GUI\)/);
  t.diagnostic(`Melvora.exe: ${fs.statSync(EXE).size} bytes, imports ${dlls.join(' ')}`);
});

test('under wine', { skip, timeout: 600000 }, async (t) => {
  const place = winePlace();
  t.after(() => place.remove());
  const made = place.create();
  t.diagnostic(`fresh wine prefix made in ${made} ms`);
  assert.ok(
    !fs.existsSync(path.join(place.prefix, 'drive_c', 'Program Files (x86)', 'Microsoft', 'Edge')),
    'wine has no Edge, so windows fall back to the shell',
  );

  await t.test('the platform layer against the real system calls', () => {
    const r = place.wine([CHECK], { env: { ...place.env, EXPECT_DOCUMENTS: place.winDocs } });
    const failed = r.stdout.split('\n').filter((l) => l.startsWith('FAIL'));
    assert.deepEqual(failed, [], r.stdout + r.stderr);
    assert.equal(r.status, 0, r.stdout + r.stderr);
    assert.match(r.stdout, /^0 failed$/m);
  });

  const app = await startExe(place);
  t.after(() => app.stop());

  await t.test('the page carries the markers of a running copy', async () => {
    assert.ok(app.page.includes('data-app="Pardelo"'));
    assert.match(app.page, /data-version="[0-9]+(\.[0-9]+)+"/);
    assert.match(app.token, /^[0-9a-f]{48}$/);
  });

  await t.test('the editor window falls back to the shell', async () => {
    const recs = await place.h.settled(1, 20000);
    assert.deepEqual(recs, [{ prog: 'xdg-open', args: [`http://127.0.0.1:${PORT}/`] }]);
  });

  await t.test('an API call needs the token', async () => {
    const ok = await app.api('/api/ping');
    assert.deepEqual([ok.status, ok.body], [200, '{"ok":true}\n']);
    const none = await call(PORT, '/api/ping');
    assert.deepEqual([none.status, none.body], [403, 'forbidden\n']);
  });

  await t.test('the guards', async () => {
    const tok = app.token;
    const cases = [
      [
        'foreign Host',
        { host: 'localhost:47893', headers: { 'X-Token': tok } },
        403,
        'forbidden\n',
      ],
      [
        'another port in Host',
        { host: '127.0.0.1:1234', headers: { 'X-Token': tok } },
        403,
        'forbidden\n',
      ],
      [
        'wrong token',
        { headers: { 'X-Token': tok.replace(/.$/, (c) => (c === '0' ? '1' : '0')) } },
        403,
        'forbidden\n',
      ],
      ['token in capitals', { headers: { 'X-Token': tok.toUpperCase() } }, 403, 'forbidden\n'],
      ['wrong method', { method: 'PUT', headers: { 'X-Token': tok } }, 405, 'method\n'],
      ['wrong method, no token', { method: 'DELETE' }, 403, 'forbidden\n'],
    ];
    for (const [name, opts, status, body] of cases) {
      const r = await call(PORT, '/api/ping', opts);
      assert.deepEqual([r.status, r.body], [status, body], name);
    }
    const two = await raw(
      PORT,
      `GET /alive HTTP/1.1\r\nHost: 127.0.0.1:${PORT}\r\nHost: 127.0.0.1:${PORT}\r\nConnection: close\r\n\r\n`,
    );
    assert.match(two.text, /^HTTP\/1\.1 403 /, 'two Host headers');
    for (const body of ['{"url":', 'not json', '{"url":5}', '']) {
      const r = await app.api('/api/link', { method: 'POST', body });
      assert.deepEqual([r.status, r.body], [400, BAD_DATA], `broken JSON ${JSON.stringify(body)}`);
    }
  });

  await t.test('a web address goes to the shell whole', async () => {
    const before = place.h.records().length;
    const url = 'https://example.org/a?b=1&c=%22x%22#top';
    const r = await post(app, '/api/link', { url });
    assert.deepEqual([r.status, r.json], [200, { ok: true }]);
    const recs = await place.h.settled(before + 1, 20000);
    assert.deepEqual(recs.slice(before), [{ prog: 'xdg-open', args: [url] }]);
  });

  await t.test('the board is saved in the roaming application data folder', async () => {
    const sent = '{"v":1,"shul":"בית הכנסת \\"אוהל משה\\"","n":1.50E+3}';
    const r = await post(app, '/api/data', sent);
    assert.deepEqual([r.status, r.json], [200, { ok: true }]);
    assert.equal(fs.readFileSync(path.join(place.roaming, 'data.json'), 'utf8'), sent);
    const state = JSON.parse((await app.api('/api/state')).body);
    assert.deepEqual(state.data, JSON.parse(sent));
  });

  await t.test(
    'saved files under a Hebrew Documents folder: names cleaned, never replaced',
    async () => {
      const output = path.join(place.docs, 'Melvora');
      const cases = [
        ['שבת: חורף/קיץ', 'שבת חורף קיץ.nelka'],
        ['a<b>c|d?e*f"g\\h', 'a b c d e f g h.nelka'],
        ['לוח', 'לוח.nelka'],
        ['לוח', 'לוח (2).nelka'],
        ['', 'Melvora.nelka'],
      ];
      for (const [name, file] of cases) {
        const r = await post(app, '/api/backupfile', { name, data: { v: 1, name } });
        assert.equal(r.status, 200, `${name}: ${r.body}`);
        assert.equal(r.json.path, `${place.winDocs}\\Melvora\\${file}`, name);
        assert.deepEqual(JSON.parse(fs.readFileSync(path.join(output, file), 'utf8')), {
          v: 1,
          name,
        });
      }
      // A name Windows gives to a device is no file: it counts as taken, and
      // the save goes to the next free name, which is a real file.
      for (const [name, file] of [
        ['aux.txt', 'aux (2).txt.nelka'],
        ['CON', 'CON (2).nelka'],
      ]) {
        const r = await post(app, '/api/backupfile', { name, data: 1 });
        assert.deepEqual(
          [r.status, r.json],
          [200, { path: `${place.winDocs}\\Melvora\\${file}` }],
          name,
        );
        assert.equal(fs.readFileSync(path.join(output, file), 'utf8'), '1', name);
      }
      const csv = await post(app, '/api/csv', { name: 'זמנים', text: 'שם,שעה\r\n' });
      assert.equal(csv.json.path, `${place.winDocs}\\Melvora\\זמנים.csv`);
      assert.ok(fs.existsSync(path.join(output, 'זמנים.csv')));
      const folder = await post(app, '/api/folder', '{}');
      assert.deepEqual([folder.status, folder.json], [200, { ok: true }]);
    },
  );

  await t.test('a Word file from the Windows build; no PDF without Edge', async () => {
    const output = path.join(place.docs, 'Melvora');
    const doc = { title: 'שבת', credit: 'קרדיט', blocks: [{ t: 'p', runs: [{ text: 'שלום' }] }] };
    const r = await post(app, '/api/docx', { name: 'זמנים', doc });
    assert.deepEqual([r.status, r.json], [200, { path: `${place.winDocs}\\Melvora\\זמנים.docx` }]);
    const check = spawnSync(
      '/usr/bin/python3',
      [
        '-c',
        `import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
assert z.testzip() is None
assert all(i.date_time == (1980, 0, 0, 0, 0, 0) and i.extra == b'' for i in z.infolist())
print(z.read('word/document.xml').decode())`,
        path.join(output, 'זמנים.docx'),
      ],
      { encoding: 'utf8' },
    );
    assert.equal(check.status, 0, check.stderr);
    assert.ok(check.stdout.includes('<w:t xml:space="preserve">שלום</w:t>'));
    const before = fs.readdirSync(output).sort();
    const pdf = await post(app, '/api/pdf', { name: 'x', data: {} });
    assert.equal(pdf.status, 400);
    assert.match(pdf.json.error, /^לשמירה כ-PDF צריך את הדפדפן Edge/);
    assert.deepEqual(fs.readdirSync(output).sort(), before);
  });

  await t.test('a second start of the same executable hands over and ends', async () => {
    const before = place.h.records().length;
    const second = await startExe(place, { waitReady: false });
    const exit = await endsWithin(second, 30000);
    if (!exit) await second.stop();
    assert.deepEqual(exit, { code: 0, signal: null }, 'the second ends by itself');
    const recs = await place.h.settled(before + 1, 20000);
    assert.deepEqual(
      recs.slice(before),
      [{ prog: 'xdg-open', args: [`http://127.0.0.1:${PORT}/`] }],
      'it asked for one more window on the running copy',
    );
    const ping = await app.api('/api/ping');
    assert.equal(ping.status, 200, 'the first keeps serving');
  });

  await t.test('POST /api/quit with the token ends it', async () => {
    const refused = await call(PORT, '/api/quit', { method: 'POST', body: '{}' });
    assert.equal(refused.status, 403);
    const r = await post(app, '/api/quit', '{}');
    assert.deepEqual([r.status, r.json], [200, { ok: true }]);
    assert.deepEqual(await endsWithin(app, 15000), { code: 0, signal: null });
    assert.equal(await listening(PORT), false);
  });
});
