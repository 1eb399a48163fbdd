// Backups and saved files of the real program: the list and read-back of the
// daily copies, board backup files and CSV files under Documents, their names.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { makeHome, start, until } = require('./lib');

const BAD_DATA = { error: 'המידע שנשלח לא תקין' };
const NOT_FOUND = { error: 'לא נמצא' };
const SAVE_FAILED = { error: 'השמירה לא הצליחה' };

async function post(app, p, body) {
  const text = typeof body === 'string' ? body : JSON.stringify(body);
  const r = await app.api(p, { method: 'POST', body: text });
  return { status: r.status, json: JSON.parse(r.body), raw: r.body };
}

async function running(t) {
  const h = makeHome();
  const app = await start(h);
  t.after(async () => {
    await app.stop();
    h.remove();
  });
  const backups = path.join(h.home, '.config', 'Pardelo', 'backups');
  const output = path.join(h.home, 'Documents', 'Melvora');
  return { h, app, backups, output };
}

test('the daily copies are listed newest first and read back', async (t) => {
  const { app, backups } = await running(t);
  let r = await app.api('/api/backups');
  assert.deepEqual([r.status, r.body], [200, '[]\n'], 'no backups folder');

  fs.mkdirSync(backups, { recursive: true });
  fs.writeFileSync(path.join(backups, 'data-2025-01-01.json'), '1');
  fs.writeFileSync(path.join(backups, 'data-2025-01-02.json'), '{ "a" : 22 }');
  fs.writeFileSync(path.join(backups, 'data-2025-01-03.json'), '333');
  fs.writeFileSync(path.join(backups, 'data-x.json'), '"hand-made"');
  fs.writeFileSync(path.join(backups, 'data-2025-01-04.txt'), 'no');
  fs.writeFileSync(path.join(backups, 'notes.json'), 'no');
  fs.writeFileSync(path.join(backups, 'data-2025-01-05.json'), '{"broken":');
  r = await app.api('/api/backups');
  assert.equal(
    r.body,
    '[{"day":"x","size":11},{"day":"2025-01-05","size":10},{"day":"2025-01-03","size":3},' +
      '{"day":"2025-01-02","size":12},{"day":"2025-01-01","size":1}]\n',
  );

  r = await post(app, '/api/backupread', { day: '2025-01-02' });
  assert.deepEqual([r.status, r.raw], [200, '{"a":22}\n']);
  r = await post(app, '/api/backupread', '{"DAY":"2025-01-03"}');
  assert.deepEqual([r.status, r.raw], [200, '333\n']);

  const bad = [
    { day: '2025-1-1' },
    { day: '../x' },
    { day: '2025-01-09' },
    { day: '2025-01-05' },
    { day: 'x' },
    { day: '2025-01-02\n' },
    { day: '２٠٢٥-01-02' },
    { day: '2025-01-02/../../../data' },
    { day: 20250102 },
    {},
    'not json',
    '',
  ];
  for (const body of bad) {
    r = await post(app, '/api/backupread', body);
    assert.deepEqual([r.status, r.json], [400, NOT_FOUND], JSON.stringify(body));
  }
});

test('board backup files: safe names, never replacing another file', async (t) => {
  const { h, app, output } = await running(t);
  const hebrew70 = 'אבגדהוזחטי'.repeat(7);
  const cases = [
    ['?? ..  . ?', 'Melvora.nelka'],
    ['', 'Melvora (2).nelka'],
    ['שבת: חורף/קיץ', 'שבת חורף קיץ.nelka'],
    ['a : / b', 'a b.nelka'],
    [hebrew70, `${[...hebrew70].slice(0, 60).join('')}.nelka`],
    ['גיבוי...', 'גיבוי.nelka'],
    ['\u00a0 רווח\u2003 מוזר \t', 'רווח מוזר.nelka'],
  ];
  for (const [name, file] of cases) {
    const r = await post(app, '/api/backupfile', { name, data: { v: 1 } });
    assert.deepEqual([r.status, r.json], [200, { path: path.join(output, file) }], name);
  }

  const sent = '{ "v" : 1.50E+3, "t" : "x" }';
  const got = [];
  for (let i = 0; i < 3; i++) {
    const r = await post(app, '/api/backupfile', `{"name":"לוח","data":${sent}}`);
    got.push(path.basename(r.json.path));
    assert.equal(fs.readFileSync(r.json.path, 'utf8'), sent);
  }
  assert.deepEqual(got, ['לוח.nelka', 'לוח (2).nelka', 'לוח (3).nelka']);

  const empty = await post(app, '/api/backupfile', { name: 'ריק' });
  assert.equal(empty.status, 200);
  assert.equal(fs.statSync(empty.json.path).size, 0, 'no data member: an empty file');

  // Each save shows its file in its folder; without a file manager on the bus
  // the folder is opened.
  const opened = await until(() => {
    const seen = h
      .records()
      .filter((r) => r.prog === 'xdg-open')
      .map((r) => r.args[0]);
    return seen.length === cases.length + 4 ? seen : null;
  });
  assert.ok(opened, 'every save opened its folder');
  assert.ok(
    opened.every((a) => a === output),
    opened.join(','),
  );

  for (const body of ['not json', '{"name":5}', '{"name":"x","data":}', '']) {
    const r = await post(app, '/api/backupfile', body);
    assert.deepEqual([r.status, r.json], [400, BAD_DATA], body);
  }
});

test('saves of one name at the same moment get files of their own', async (t) => {
  const { app, output } = await running(t);
  const docs = Array.from({ length: 12 }, (_, i) =>
    JSON.stringify({ i, pad: 'ב'.repeat(30000 + i * 1000) }),
  );
  const replies = await Promise.all(
    docs.map((d) => post(app, '/api/backupfile', `{"name":"יחד","data":${d}}`)),
  );
  assert.ok(replies.every((r) => r.status === 200));
  const paths = replies.map((r) => r.json.path);
  assert.equal(new Set(paths).size, docs.length);
  const contents = paths.map((p) => fs.readFileSync(p, 'utf8')).sort();
  assert.deepEqual(contents, docs.slice().sort());
  assert.equal(fs.readdirSync(output).length, docs.length);
});

test('CSV files begin with the byte order mark and are opened', async (t) => {
  const { h, app, output } = await running(t);
  let r = await post(app, '/api/csv', { name: 'זמנים', text: 'שם,שעה\r\nשחרית,07:00\r\n' });
  assert.equal(r.status, 200);
  assert.equal(r.json.path, path.join(output, 'זמנים.csv'));
  assert.deepEqual(
    fs.readFileSync(r.json.path),
    Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), Buffer.from('שם,שעה\r\nשחרית,07:00\r\n')]),
  );
  r = await post(app, '/api/csv', { name: 'זמנים' });
  assert.equal(r.json.path, path.join(output, 'זמנים (2).csv'));
  assert.deepEqual(fs.readFileSync(r.json.path), Buffer.from([0xef, 0xbb, 0xbf]));
  const opened = await until(() => {
    const seen = h
      .records()
      .filter((x) => x.prog === 'xdg-open')
      .map((x) => x.args[0]);
    return seen.length === 2 ? seen : null;
  });
  // Each file is shown on its own, so the two may be recorded in any order.
  assert.deepEqual(
    opened.slice().sort(),
    [path.join(output, 'זמנים.csv'), path.join(output, 'זמנים (2).csv')].sort(),
  );
  r = await post(app, '/api/csv', { name: 'x', text: 5 });
  assert.deepEqual([r.status, r.json], [400, BAD_DATA]);
});

test('a failed save says so and opens nothing', async (t) => {
  const { h, app } = await running(t);
  // A plain file where the output folder should be.
  fs.mkdirSync(path.join(h.home, 'Documents'), { recursive: true });
  fs.writeFileSync(path.join(h.home, 'Documents', 'Melvora'), 'in the way');
  for (const [route, body] of [
    ['/api/backupfile', { name: 'x', data: 1 }],
    ['/api/csv', { name: 'x', text: 'a' }],
  ]) {
    const r = await post(app, route, body);
    assert.deepEqual([r.status, r.json], [400, SAVE_FAILED], route);
  }
  // A save that succeeds afterwards is opened: nothing before it was.
  fs.rmSync(path.join(h.home, 'Documents', 'Melvora'));
  const ok = await post(app, '/api/csv', { name: 'x', text: 'a' });
  assert.equal(ok.status, 200);
  const opened = await until(() => {
    const seen = h.records().filter((x) => x.prog === 'xdg-open');
    return seen.length ? seen : null;
  });
  assert.deepEqual(
    opened.map((x) => x.args[0]),
    [ok.json.path],
  );
});
