// The board store of the real program: /api/state, /api/data with its daily
// copies, /api/draft, /api/accept and the files they leave in the home.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { makeHome, start } = require('./lib');
const { fakeClock, fakeClockUnavailable } = require('./fakeclock');

const BAD_DATA = { error: 'המידע שנשלח לא תקין' };
const SAVE_FAILED = { error: 'השמירה לא הצליחה' };

const configDir = (h) => path.join(h.home, '.config', 'Pardelo');
const backupDir = (h) => path.join(configDir(h), 'backups');
const read = (file) => fs.readFileSync(file, 'utf8');
const copies = (h) => (fs.existsSync(backupDir(h)) ? fs.readdirSync(backupDir(h)).sort() : []);

// POSTs a body (text as it is, anything else as JSON); resolves the status
// and the parsed reply.
async function post(app, p, body) {
  const text = typeof body === 'string' ? body : JSON.stringify(body);
  const r = await app.api(p, { method: 'POST', body: text });
  return { status: r.status, json: JSON.parse(r.body), raw: r.body };
}
const state = async (app) => JSON.parse((await app.api('/api/state')).body);

// A home with the program running in it (and a fake clock when asked),
// stopped and removed after the test.
async function running(t, { clock } = {}) {
  const h = makeHome();
  const fake = clock ? fakeClock(h.dir, clock) : null;
  const app = await start(h, { extraEnv: fake ? fake.env : {} });
  t.after(async () => {
    await app.stop();
    h.remove();
  });
  return { h, app, clock: fake };
}

test('first start: nothing stored, the output folder is made', async (t) => {
  const { h, app } = await running(t);
  const docs = path.join(h.home, 'Documents', 'Melvora');
  assert.equal(fs.existsSync(docs), false);
  const r = await app.api('/api/state');
  assert.equal(r.status, 200);
  assert.equal(r.headers['content-type'], 'application/json; charset=utf-8');
  assert.equal(r.headers['cache-control'], 'no-store');
  assert.equal(
    r.body,
    `{"prefs":{"accepted":false},"draft":null,"data":null,"folder":"Melvora","version":"1.2.1","docs":${JSON.stringify(docs)}}\n`,
  );
  assert.ok(fs.statSync(docs).isDirectory());
  assert.equal(fs.existsSync(configDir(h)), false, 'nothing is written by reading');
});

test('the board is stored exactly as sent and handed back compact', async (t) => {
  const { h, app } = await running(t);
  const dataPath = path.join(configDir(h), 'data.json');
  const sent = '{ "v" : 1.50E+3, "t": "</script> \\u05d0 א", "rows" : [ ] }';
  let r = await post(app, '/api/data', `  ${sent}  {"second":"value ignored"}`);
  assert.deepEqual([r.status, r.raw], [200, '{"ok":true}\n']);
  assert.equal(read(dataPath), sent);
  const body = (await app.api('/api/state')).body;
  assert.ok(body.includes('"data":{"v":1.50E+3,"t":"</script> \\u05d0 א","rows":[]}'), body);

  r = await post(app, '/api/data', '5');
  assert.equal(r.status, 200);
  assert.equal((await state(app)).data, 5);
  assert.equal(read(dataPath), '5');
  assert.deepEqual(
    fs.readdirSync(configDir(h)).filter((f) => f.endsWith('.tmp')),
    [],
  );
});

// Random JSON texts written compactly, so that the stored and the handed
// back forms are the same bytes. They hold what browsers and hand edits
// produce and a strict reader refuses: lone surrogate escapes, numbers
// beyond 64 bits and beyond double range, deep nesting, every escape.
function randomJSON(rand, depth = 0) {
  const pick = (list) => list[Math.floor(rand() * list.length)];
  const text = () => {
    const parts = [
      'a',
      'שבת',
      '\\ud83d',
      '\\ude00',
      '\\ud83d\\ude00',
      '😀',
      '\\u0000',
      '\\"',
      '\\\\',
      '\\/',
      '\\b\\f\\n\\r\\t',
      '</script>',
      '\u2028',
      ' ',
    ];
    let out = '"';
    for (let i = Math.floor(rand() * 6); i > 0; i--) out += pick(parts);
    return `${out}"`;
  };
  const number = () =>
    pick([
      '0',
      '-0',
      '1e400',
      '-1E-400',
      '123456789012345678901234567890',
      '1.50E+3',
      '9007199254740993',
      '-18446744073709551617',
      '0.1',
      String(Math.floor(rand() * 1e6)),
    ]);
  const roll = depth > 40 ? rand() * 0.6 : rand();
  if (roll < 0.15) return pick(['true', 'false', 'null']);
  if (roll < 0.3) return number();
  if (roll < 0.6) return text();
  const n = Math.floor(rand() * 4);
  const items = Array.from({ length: n }, () => randomJSON(rand, depth + 1));
  if (roll < 0.8) return `[${items.join(',')}]`;
  return `{${items.map((v) => `${text()}:${v}`).join(',')}}`;
}

test('every valid JSON text is stored and handed back byte for byte', async (t) => {
  const { h, app } = await running(t);
  let seed = 20261219;
  const rand = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
  const texts = [
    '{"settings":{"shul":"abc\\ud83d"}}',
    `{"deep":${'['.repeat(1000)}${']'.repeat(1000)}}`,
    ...Array.from({ length: 300 }, () => `{"v":${randomJSON(rand)}}`),
  ];
  for (const text of texts) {
    const r = await post(app, '/api/data', text);
    assert.equal(r.status, 200, `${text.slice(0, 200)}: ${r.raw}`);
    assert.equal(read(path.join(configDir(h), 'data.json')), text);
    const body = (await app.api('/api/state')).body;
    assert.ok(body.includes(`"data":${text},"folder"`), text.slice(0, 200));
  }
  // Nesting beyond any sane board is refused, and the board stays.
  const tooDeep = `{"deep":${'['.repeat(1100)}${']'.repeat(1100)}}`;
  assert.deepEqual((await post(app, '/api/data', tooDeep)).json, BAD_DATA);
  assert.equal(read(path.join(configDir(h), 'data.json')), texts[texts.length - 1]);
});

test('bodies that are not one JSON value change nothing', async (t) => {
  const { h, app } = await running(t);
  const dataPath = path.join(configDir(h), 'data.json');
  const draftPath = path.join(configDir(h), 'draft.json');
  assert.equal((await post(app, '/api/data', '{"keep":1}')).status, 200);
  assert.equal((await post(app, '/api/draft', '{"keep":2}')).status, 200);
  const bodies = ['', '   ', 'not json', '{"a":', '{"a":1,}', '[1,]', "{'a':1}", 'nul'];
  for (const route of ['/api/data', '/api/draft']) {
    for (const body of bodies) {
      const r = await post(app, route, body);
      assert.deepEqual([r.status, r.json], [400, BAD_DATA], `${route} ${JSON.stringify(body)}`);
    }
    const g = await app.api(route);
    assert.deepEqual([g.status, JSON.parse(g.body)], [400, BAD_DATA], `GET ${route}`);
  }
  assert.equal(read(dataPath), '{"keep":1}');
  assert.equal(read(draftPath), '{"keep":2}');
  assert.equal(copies(h).length, 1);
});

test('files edited by hand into something else: null and defaults, nothing fails', async (t) => {
  const { h, app } = await running(t);
  fs.mkdirSync(configDir(h), { recursive: true });
  fs.writeFileSync(path.join(configDir(h), 'data.json'), '{"rows": [1, 2');
  fs.writeFileSync(path.join(configDir(h), 'draft.json'), '{"a":1} and more');
  fs.writeFileSync(path.join(configDir(h), 'prefs.json'), '{accepted: true}');
  let s = await state(app);
  assert.equal(s.data, null);
  assert.equal(s.draft, null);
  assert.deepEqual(s.prefs, { accepted: false });

  fs.writeFileSync(path.join(configDir(h), 'data.json'), '\n [ 1 ,\n 2 ]\n');
  fs.writeFileSync(path.join(configDir(h), 'draft.json'), '"draft"');
  s = await state(app);
  assert.deepEqual(s.data, [1, 2]);
  assert.equal(s.draft, 'draft');
});

test('the draft takes any one JSON value', async (t) => {
  const { h, app } = await running(t);
  for (const [body, want] of [
    ['[1, {"x": null}]', [1, { x: null }]],
    ['"text"', 'text'],
    ['null', null],
    ['false', false],
  ]) {
    assert.equal((await post(app, '/api/draft', body)).status, 200, body);
    assert.equal(read(path.join(configDir(h), 'draft.json')), body);
    assert.deepEqual((await state(app)).draft, want);
  }
  assert.deepEqual(copies(h), []);
});

test('drafts saved at the same moment leave one whole draft', async (t) => {
  const { h, app } = await running(t);
  const drafts = Array.from({ length: 12 }, (_, i) =>
    JSON.stringify({ i, pad: String(i).repeat(50000 + i * 7000) }),
  );
  const replies = await Promise.all(drafts.map((d) => post(app, '/api/draft', d)));
  assert.ok(replies.every((r) => r.status === 200));
  assert.ok(drafts.includes(read(path.join(configDir(h), 'draft.json'))));
});

test('accepting the terms keeps the closed announcements, in the file form', async (t) => {
  const { h, app } = await running(t);
  const prefsPath = path.join(configDir(h), 'prefs.json');
  assert.equal((await post(app, '/api/accept', '')).status, 200);
  assert.equal(read(prefsPath), '{\n "accepted": true\n}');

  fs.writeFileSync(prefsPath, '{"seen":{"zz":true,"aa":true,"מ":false},"accepted":false}');
  const want =
    '{\n "accepted": true,\n "seen": {\n  "aa": true,\n  "zz": true,\n  "מ": false\n }\n}';
  for (let i = 0; i < 2; i++) {
    const r = await app.api('/api/accept');
    assert.deepEqual([r.status, r.body], [200, '{"ok":true}\n']);
    assert.equal(read(prefsPath), want);
  }
  assert.deepEqual((await state(app)).prefs, {
    accepted: true,
    seen: { aa: true, zz: true, מ: false },
  });
});

test('write failures reach the user; the board stays as it was', async (t) => {
  const { h, app } = await running(t);
  fs.mkdirSync(configDir(h), { recursive: true });
  // Folders where the files should be: the move over them fails.
  for (const name of ['data.json', 'draft.json', 'prefs.json'])
    fs.mkdirSync(path.join(configDir(h), name, 'x'), { recursive: true });
  let r = await post(app, '/api/data', '{"v":1}');
  assert.deepEqual([r.status, r.json], [400, SAVE_FAILED]);
  assert.deepEqual(copies(h), [], 'no daily copy after a failed save');
  r = await post(app, '/api/draft', '1');
  assert.equal(r.status, 400);
  assert.match(r.json.error, /draft\.json/);
  r = await post(app, '/api/accept', '');
  assert.equal(r.status, 400);
  assert.match(r.json.error, /prefs\.json/);
  assert.deepEqual(
    fs.readdirSync(configDir(h)).filter((f) => f.endsWith('.tmp')),
    [],
  );
  assert.deepEqual((await state(app)).prefs, { accepted: false });
});

test('daily copies follow the local date', { skip: fakeClockUnavailable() }, async (t) => {
  await t.test('two saves on one day: one copy, holding the first', async (t) => {
    const { h, app, clock } = await running(t, { clock: { at: '2025-03-09 08:00:00' } });
    assert.equal((await post(app, '/api/data', '{"n":"first"}')).status, 200);
    clock.set('2025-03-09 22:30:00');
    assert.equal((await post(app, '/api/data', '{"n":"second"}')).status, 200);
    assert.deepEqual(copies(h), ['data-2025-03-09.json']);
    assert.equal(read(path.join(backupDir(h), 'data-2025-03-09.json')), '{"n":"first"}');
    assert.equal(read(path.join(configDir(h), 'data.json')), '{"n":"second"}');
  });

  await t.test('saves either side of local midnight: two copies', async (t) => {
    // 23:59:59 and 00:00:01 in the zone are 04:59:59 and 05:00:01 of one UTC day.
    const { h, app, clock } = await running(t, { clock: { at: '2025-03-10 23:59:59' } });
    assert.equal((await post(app, '/api/data', '{"n":"before"}')).status, 200);
    clock.set('2025-03-11 00:00:01');
    assert.equal((await post(app, '/api/data', '{"n":"after"}')).status, 200);
    assert.deepEqual(copies(h), ['data-2025-03-10.json', 'data-2025-03-11.json']);
    assert.equal(read(path.join(backupDir(h), 'data-2025-03-10.json')), '{"n":"before"}');
    assert.equal(read(path.join(backupDir(h), 'data-2025-03-11.json')), '{"n":"after"}');
  });

  await t.test(
    'the 41st day drops the oldest; a user file "data-notes.json" counts and stays',
    async (t) => {
      const { h, app, clock } = await running(t, { clock: {} });
      fs.mkdirSync(backupDir(h), { recursive: true });
      fs.writeFileSync(path.join(backupDir(h), 'data-notes.json'), 'my notes');
      fs.writeFileSync(path.join(backupDir(h), 'readme.txt'), 'not a copy');
      const day = (i) => new Date(Date.UTC(2025, 0, 1 + i)).toISOString().slice(0, 10);
      for (let i = 0; i < 41; i++) {
        clock.set(`${day(i)} 09:00:00`);
        assert.equal((await post(app, '/api/data', `{"day":"${day(i)}"}`)).status, 200);
        if (i === 38) assert.equal(copies(h).length, 41, '39 copies, the notes and readme.txt');
        if (i === 39)
          assert.ok(
            !copies(h).includes(`data-${day(0)}.json`),
            'the oldest goes right after the 40th copy',
          );
      }
      const names = copies(h);
      const want = Array.from({ length: 39 }, (_, i) => `data-${day(i + 2)}.json`).concat([
        'data-notes.json',
        'readme.txt',
      ]);
      assert.deepEqual(names, want);
      assert.equal(read(path.join(backupDir(h), 'data-notes.json')), 'my notes');
      assert.equal(read(path.join(backupDir(h), `data-${day(40)}.json`)), `{"day":"${day(40)}"}`);
    },
  );

  await t.test('two windows saving at the same instant: one copy, a whole board', async (t) => {
    const { h, app, clock } = await running(t, { clock: {} });
    const dataPath = path.join(configDir(h), 'data.json');
    for (let round = 0; round < 6; round++) {
      const date = `2025-04-${String(round + 1).padStart(2, '0')}`;
      clock.set(`${date} 10:00:00`);
      const docs = Array.from({ length: 8 }, (_, w) =>
        JSON.stringify({ round, w, pad: 'ש'.repeat(20000 + 5000 * w) }),
      );
      const replies = await Promise.all(docs.map((d) => post(app, '/api/data', d)));
      assert.ok(
        replies.every((r) => r.status === 200),
        `round ${round}`,
      );
      assert.equal(copies(h).length, round + 1, `round ${round}: one new copy`);
      assert.ok(
        docs.includes(read(path.join(backupDir(h), `data-${date}.json`))),
        `round ${round}: the copy is one whole board`,
      );
      assert.ok(docs.includes(read(dataPath)), `round ${round}: data.json is one whole board`);
    }
  });
});
