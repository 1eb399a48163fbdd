// The editor's backups dialog in real chromium against the real program:
// the daily copies the program keeps (made under a clock the test sets),
// restoring one after the question and undoing it, a backup file saved
// under Documents and opened again, and files that are no backup.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { chromium } = require('playwright-core');
const { PORT, makeHome, start, until } = require('./lib');
const { fakeClock, fakeClockUnavailable } = require('./fakeclock');
const { board, sectionsDrawn } = require('./screen-lib');

const BASE = `http://127.0.0.1:${PORT}`;
const ARGS = [
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];
const NONE = 'עוד אין גיבויים. הגיבוי הראשון נשמר אחרי השינוי הראשון.';
const NOT_BACKUP = 'הקובץ הזה לא נראה כמו גיבוי של התוכנה.';
const RESTORED = 'הנתונים שוחזרו.';
const SAVED = 'קובץ הגיבוי נשמר בתיקייה "מסמכים\\Melvora".';
// The restore question: today's copy keeps the board as it is, or only the
// toast's undo can bring it back.
const KEPT = '(הוא נשמר בגיבוי של היום)';
const UNDO_ONLY = '(אפשר להחזיר אותו מיד אחרי השחזור, בלחצן "↩ ביטול")';
const replacesText = (tail) => (shul) =>
  `ההגדרות, התפילות וההודעות של "${shul}" יחליפו את מה שיש עכשיו ${tail}.`;
const REPLACES = replacesText(KEPT);
const REPLACES_UNDO_ONLY = replacesText(UNDO_ONLY);

let browser;
test.before(async () => {
  browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ARGS });
});
test.after(async () => {
  await browser.close();
});

// The program in a home of its own, its terms accepted, with `data` as its
// data.json (a text as it is, anything else as JSON), `copies` in its
// backups folder and, when `clock` is given, a wall clock the test sets.
// Stopped and removed after the test.
async function program(t, { data, copies = {}, clock } = {}) {
  const h = makeHome();
  const config = path.join(h.home, '.config', 'Pardelo');
  const backups = path.join(config, 'backups');
  const dataPath = path.join(config, 'data.json');
  fs.mkdirSync(backups, { recursive: true });
  if (data !== undefined)
    fs.writeFileSync(dataPath, typeof data === 'string' ? data : JSON.stringify(data));
  for (const [name, doc] of Object.entries(copies))
    fs.writeFileSync(path.join(backups, name), JSON.stringify(doc));
  const fake = clock ? fakeClock(h.dir, { at: clock }) : null;
  // The program in the editor's zone, as on the user's computer: the day of
  // its daily copies is the editor's today.
  const app = await start(h, { extraEnv: fake ? fake.env : { TZ: 'Asia/Jerusalem' } });
  t.after(async () => {
    await app.stop();
    h.remove();
  });
  const r = await app.api('/api/accept', { method: 'POST', body: '{}' });
  assert.equal(r.status, 200);
  const json = (file) => {
    try {
      return JSON.parse(fs.readFileSync(file, 'utf8'));
    } catch {
      return null;
    }
  };
  return {
    h,
    app,
    clock: fake,
    backups,
    dataPath,
    output: path.join(h.home, 'Documents', 'Melvora'),
    // The board in data.json, or null when there is none or it is unreadable.
    stored: () => json(dataPath),
    copy: (day) => json(path.join(backups, `data-${day}.json`)),
    copies: () => fs.readdirSync(backups).sort(),
  };
}

// An editor window in a context of its own, closed after the test; `at`
// fixes the page's clock (the timers keep running). Resolves once the board
// has arrived. Every toast text shown is kept in window.toasts, every board
// POSTed in `posts`.
async function editor(t, { at } = {}) {
  const context = await browser.newContext({
    viewport: { width: 1280, height: 900 },
    locale: 'he-IL',
    timezoneId: 'Asia/Jerusalem',
  });
  t.after(() => context.close());
  const page = await context.newPage();
  const errors = [];
  const posts = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('request', (r) => {
    if (r.url().endsWith('/api/data')) posts.push(JSON.parse(r.postData()));
  });
  await page.addInitScript(() => {
    window.toasts = [];
    if (window !== top) return;
    addEventListener('DOMContentLoaded', () => {
      new MutationObserver((records) => {
        for (const r of records) if (r.addedNodes.length) window.toasts.push(r.target.textContent);
      }).observe(document.getElementById('toastText'), { childList: true });
    });
  });
  if (at) await page.clock.setFixedTime(new Date(at));
  await page.goto(`${BASE}/`);
  await sectionsDrawn(page);
  return { page, errors, posts };
}

async function typeTicker(page, text) {
  await page.focus('#tTicker');
  await page.keyboard.press('Control+End');
  await page.keyboard.type(text);
}

const isSaved = (page) =>
  page.waitForFunction(() => document.getElementById('saveState').className === 'saved');
const docOf = (page) => page.evaluate(() => JSON.parse(JSON.stringify(Editor.doc())));
const shown = (page, id) => page.$eval(`#${id}`, (el) => !el.hidden);
const toasts = (page) => page.evaluate(() => window.toasts);
const toastButtons = (page) =>
  page.$$eval('#toastBtns button', (els) => els.map((el) => el.textContent));

// Opens the backups dialog and waits for its list to be drawn anew; resolves
// the rows' texts and days (the hint, when there are none, as its text).
async function openBackups(page) {
  await page.evaluate(() => {
    document.getElementById('blist').innerHTML = '';
  });
  await page.click('#backupBtn');
  await page.waitForSelector('#backupDlg:not([hidden]) #blist > *');
  return listed(page);
}

function listed(page) {
  return page.$$eval('#blist > *', (els) =>
    els.map((el) =>
      el.classList.contains('brow')
        ? {
            text: el.querySelector('span').textContent,
            button: el.querySelector('button').textContent,
            day: el.querySelector('button').dataset.bk,
          }
        : el.textContent,
    ),
  );
}

// The ask dialog's title and text, once it shows.
async function question(page) {
  await page.waitForSelector('#askDlg:not([hidden])');
  return page.evaluate(() => ({
    title: document.getElementById('askTitle').textContent,
    text: document.getElementById('askText').textContent,
    yes: document.getElementById('askYes').textContent,
  }));
}

const cancel = (page) => page.click('#askDlg .foot [data-close="askDlg"]');

test(
  'daily copies made on several days, newest first, real dates only',
  { skip: fakeClockUnavailable() },
  async (t) => {
    const p = await program(t, {
      data: board({ settings: { ticker: 'start' } }),
      clock: '2025-04-13 09:00:00',
    });
    const { page, errors } = await editor(t);
    assert.deepEqual(await openBackups(page), [NONE]);
    await page.keyboard.press('Escape');

    // The first store of each day keeps that day's copy.
    for (const [at, edit] of [
      ['2025-04-13 09:00:00', ' a'],
      ['2025-06-20 21:30:00', ' b'],
      ['2025-10-02 06:00:00', ' c'],
    ]) {
      p.clock.set(at);
      await typeTicker(page, edit);
      await isSaved(page);
    }
    assert.equal(p.copy('2025-06-20').settings.ticker, 'start a b');
    // Names the program lists, of which only real dates become rows.
    for (const day of ['2025-02-31', '2025-02-29', '2025-13-01', '2024-02-29', '2025-4-1'])
      fs.writeFileSync(path.join(p.backups, `data-${day}.json`), JSON.stringify(board()));
    fs.writeFileSync(
      path.join(p.backups, 'data-<img src=x onerror="window.injected=1">.json'),
      JSON.stringify(board()),
    );
    const days = JSON.parse((await p.app.api('/api/backups')).body).map((c) => c.day);
    assert.ok(days.includes('<img src=x onerror="window.injected=1">'), days.join(' '));

    assert.deepEqual(await openBackups(page), [
      { text: 'חמישי, 2.10.25 · י׳ בתשרי', button: '↩ שחזור', day: '2025-10-02' },
      { text: 'שישי, 20.6.25 · כ״ד בסיוון', button: '↩ שחזור', day: '2025-06-20' },
      { text: 'ראשון, 13.4.25 · ט״ו בניסן', button: '↩ שחזור', day: '2025-04-13' },
      { text: 'חמישי, 29.2.24 · כ׳ באדר א׳', button: '↩ שחזור', day: '2024-02-29' },
    ]);
    assert.equal(await page.$$eval('#backupDlg img', (els) => els.length), 0);
    assert.equal(await page.evaluate(() => window.injected), undefined);

    // When the list cannot be had, the dialog keeps what it showed.
    await page.keyboard.press('Escape');
    const before = await listed(page);
    await page.route('**/api/backups', (route) => route.abort());
    const asked = page.waitForRequest('**/api/backups');
    await page.click('#backupBtn');
    await asked;
    await page.waitForSelector('#backupDlg:not([hidden])');
    assert.deepEqual(await listed(page), before);
    assert.deepEqual(errors, []);
  },
);

test('restoring a daily copy', async (t) => {
  const copy = board({ settings: { shul: 'אוהל משה', ticker: 'from the copy' } });
  const current = board({ settings: { shul: 'בית הכנסת הגדול', ticker: 'current' } });

  await t.test(
    'asks; cancel changes nothing; yes restores, keeping the board before',
    async (t) => {
      const p = await program(t, {
        data: current,
        copies: { 'data-2025-06-18.json': copy, 'data-2025-06-17.json': current },
      });
      const { page, errors, posts } = await editor(t);
      const board0 = await docOf(page);
      const rows = await openBackups(page);
      const html = await page.$eval('#blist', (el) => el.innerHTML);
      assert.deepEqual(
        rows.map((r) => r.day),
        ['2025-06-18', '2025-06-17'],
      );

      await page.click('[data-bk="2025-06-18"]');
      assert.deepEqual(await question(page), {
        title: 'לשחזר את הגיבוי מ-18.6.25?',
        text: REPLACES('אוהל משה'),
        yes: 'כן, לשחזר',
      });
      await cancel(page);
      assert.equal(await shown(page, 'askDlg'), false);
      assert.equal(await shown(page, 'backupDlg'), true);
      assert.equal(await page.$eval('#blist', (el) => el.innerHTML), html);
      assert.deepEqual(await docOf(page), board0);
      assert.equal(await page.$eval('#tTicker', (el) => el.value), 'current');
      assert.deepEqual(posts, []);

      await page.click('[data-bk="2025-06-18"]');
      await question(page);
      await page.click('#askYes');
      await page.waitForFunction((text) => window.toasts.includes(text), RESTORED);
      assert.deepEqual(await toastButtons(page), ['↩ ביטול']);
      assert.equal(await shown(page, 'backupDlg'), false);
      assert.equal(await page.$eval('#tTicker', (el) => el.value), 'from the copy');
      await isSaved(page);
      // The board before was stored first, once, and so became today's copy.
      assert.deepEqual(
        posts.map((b) => b.settings.shul),
        ['בית הכנסת הגדול', 'אוהל משה'],
      );
      assert.deepEqual(posts[0], board0);
      const today = p
        .copies()
        .filter((f) => !['data-2025-06-17.json', 'data-2025-06-18.json'].includes(f));
      assert.equal(today.length, 1, p.copies().join(' '));
      assert.deepEqual(JSON.parse(fs.readFileSync(path.join(p.backups, today[0]), 'utf8')), board0);
      const restored = await docOf(page);
      assert.deepEqual(p.stored(), restored);
      assert.equal(restored.settings.shul, 'אוהל משה');

      // The toast's button brings the board before back, and stores it.
      await page.click('#toastBtns button');
      await page.waitForFunction(() => document.getElementById('tTicker').value === 'current');
      await isSaved(page);
      assert.deepEqual(await docOf(page), board0);
      assert.deepEqual(p.stored(), board0);
      assert.deepEqual(errors, []);
    },
  );

  // Today's copy is the day's first store: the question says that it keeps
  // the board only when it is so.
  const todays = [
    { name: "today's copy made earlier, the board changed since", same: false },
    { name: "today's copy is the board as it is", same: true },
  ];
  for (const c of todays) {
    await t.test(c.name, async (t) => {
      const p = await program(t, { data: current, copies: { 'data-2025-06-18.json': copy } });
      const { page, errors, posts } = await editor(t);
      const today = await page.evaluate(() => Core.today());
      const earlier = board({ settings: { shul: 'בית הכנסת הגדול', ticker: 'this morning' } });
      const todayCopy = c.same ? await docOf(page) : earlier;
      fs.writeFileSync(path.join(p.backups, `data-${today}.json`), JSON.stringify(todayCopy));
      await openBackups(page);
      await page.click('[data-bk="2025-06-18"]');
      const want = c.same ? REPLACES : REPLACES_UNDO_ONLY;
      assert.equal((await question(page)).text, want('אוהל משה'));
      await page.click('#askYes');
      await page.waitForFunction((text) => window.toasts.includes(text), RESTORED);
      await isSaved(page);
      assert.deepEqual(p.copy(today), todayCopy, "today's copy is left as it was");
      assert.equal(posts.at(-1).settings.shul, 'אוהל משה');
      assert.deepEqual(errors, []);
    });
  }

  await t.test('a copy gone since the list was drawn: "לא נמצא"', async (t) => {
    const p = await program(t, { data: current, copies: { 'data-2025-06-18.json': copy } });
    const { page, errors, posts } = await editor(t);
    await openBackups(page);
    fs.rmSync(path.join(p.backups, 'data-2025-06-18.json'));
    await page.click('[data-bk="2025-06-18"]');
    await page.waitForFunction(() => window.toasts.length > 0);
    assert.deepEqual(await toasts(page), ['לא נמצא']);
    assert.equal(await shown(page, 'askDlg'), false);
    assert.deepEqual(posts, []);
    assert.deepEqual(errors, []);
  });

  await t.test('over an unreadable board, only the restored one is stored', async (t) => {
    const p = await program(t, { data: '{"v":', copies: { 'data-2025-06-18.json': copy } });
    const { page, errors, posts } = await editor(t);
    await page.waitForSelector('#toast:not([hidden]) #toastBtns button');
    await page.click('#toastBtns button');
    await page.waitForSelector('#backupDlg:not([hidden]) [data-bk="2025-06-18"]');
    await page.click('[data-bk="2025-06-18"]');
    assert.equal((await question(page)).text, REPLACES('אוהל משה'));
    await page.click('#askYes');
    await page.waitForFunction((text) => window.toasts.includes(text), RESTORED);
    await isSaved(page);
    assert.deepEqual(
      posts.map((b) => b.settings.shul),
      ['אוהל משה'],
    );
    assert.deepEqual(p.stored(), await docOf(page));
    assert.deepEqual(errors, []);
  });
});

// Chooses a file through "📥 שחזור מקובץ גיבוי".
async function chooseFile(page, file) {
  const chooser = page.waitForEvent('filechooser');
  await page.click('#bOpen');
  await (await chooser).setFiles(file);
}

test('a backup file saved under Documents and opened again', async (t) => {
  const p = await program(t, {
    data: board({ settings: { shul: 'שערי תפילה', ticker: 'saved' } }),
  });
  const { page, errors } = await editor(t, { at: '2025-03-05T10:00:00+02:00' });
  const saved = await docOf(page);
  await page.click('#backupBtn');
  await page.click('#bSave');
  await page.waitForFunction(() => window.toasts.length > 0);
  assert.deepEqual(await toasts(page), [SAVED]);
  assert.equal(await page.textContent('#toastText'), 'קובץ הגיבוי נשמר בתיקייה "מסמכים\\Melvora".');
  const file = path.join(p.output, 'גיבוי לוח מודעות 5-3-25.nelka');
  assert.deepEqual(fs.readdirSync(p.output), [path.basename(file)]);
  assert.deepEqual(JSON.parse(fs.readFileSync(file, 'utf8')), saved);
  // The program shows the file in its folder (here, without a file manager
  // to select it, by opening the folder).
  assert.ok(
    await until(() => p.h.records().some((r) => r.prog === 'xdg-open')),
    'the folder was shown',
  );
  assert.deepEqual(
    p.h
      .records()
      .filter((r) => r.prog === 'xdg-open')
      .map((r) => r.args),
    [[p.output]],
  );

  // The board changes; the file brings it back.
  await page.keyboard.press('Escape');
  await typeTicker(page, ' and changed');
  await isSaved(page);
  await page.click('#backupBtn');
  await chooseFile(page, file);
  assert.deepEqual(await question(page), {
    title: 'לשחזר מהקובץ גיבוי לוח מודעות 5-3-25.nelka?',
    text: REPLACES('שערי תפילה'),
    yes: 'כן, לשחזר',
  });
  await page.click('#askYes');
  await page.waitForFunction(() => document.getElementById('tTicker').value === 'saved');
  await isSaved(page);
  assert.deepEqual(p.stored(), saved);
  assert.deepEqual(errors, []);
});

test('a backup file that cannot be written: the message', async (t) => {
  const p = await program(t, { data: board() });
  const { page, errors } = await editor(t);
  fs.rmSync(p.output, { recursive: true, force: true });
  fs.mkdirSync(path.dirname(p.output), { recursive: true });
  fs.writeFileSync(p.output, 'a file in the way');
  await page.click('#backupBtn');
  await page.click('#bSave');
  await page.waitForFunction(() => window.toasts.length > 0);
  assert.deepEqual(await toasts(page), ['השמירה לא הצליחה']);
  assert.equal(await page.$eval('#toast', (el) => el.classList.contains('bad')), true);
  assert.deepEqual(errors, []);
});

test('files chosen for restoring', async (t) => {
  const p = await program(t, { data: board({ settings: { ticker: 'here' } }) });
  const { page, errors, posts } = await editor(t);
  const dir = fs.mkdtempSync(path.join(p.h.dir, 'files-'));
  const write = (name, bytes) => {
    const file = path.join(dir, name);
    fs.writeFileSync(file, bytes);
    return file;
  };
  await page.click('#backupBtn');

  await t.test('files that are no backup: the message, nothing changes', async () => {
    const before = await docOf(page);
    const bad = [
      ['not-json.nelka', 'גיבוי? לא'],
      ['empty.nelka', ''],
      ['no-settings.nelka', JSON.stringify({ v: 1, rows: {}, slides: [] })],
      ['null-settings.nelka', '{"settings": null}'],
      ['list-settings.nelka', '{"settings": []}'],
      ['text-settings.nelka', '{"settings": "שבת"}'],
      ['array.json', JSON.stringify([board()])],
      ['null.json', 'null'],
      ['number.json', '7'],
    ];
    for (const [name, bytes] of bad) {
      await page.evaluate(() => {
        window.toasts = [];
      });
      await chooseFile(page, write(name, bytes));
      await page.waitForFunction(() => window.toasts.length > 0);
      assert.deepEqual(await toasts(page), [NOT_BACKUP], name);
      assert.equal(await shown(page, 'askDlg'), false, name);
      assert.equal(await shown(page, 'backupDlg'), true, name);
    }
    assert.deepEqual(await docOf(page), before);
    assert.deepEqual(posts, []);
  });

  // Each file restores the board with its synagogue's name. The question
  // says that today's copy keeps the board only while it does: the first
  // store of the day made the copy, before the first restore.
  const restores = async (file, shul, text = REPLACES) => {
    await chooseFile(page, file);
    assert.equal((await question(page)).text, text(shul));
    await page.click('#askYes');
    await page.waitForFunction((s) => Editor.doc().settings.shul === s, shul);
    await isSaved(page);
    assert.deepEqual(p.stored(), await docOf(page));
    await page.click('#backupBtn');
  };

  await t.test('a file that begins with a byte order mark', async () => {
    const doc = board({ settings: { shul: 'בית יעקב' } });
    await restores(
      write(
        'bom.nelka',
        Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), Buffer.from(JSON.stringify(doc))]),
      ),
      'בית יעקב',
    );
  });

  await t.test("a daily copy taken from the program's folder", async () => {
    const copies = p.copies().filter((f) => /^data-\d{4}-\d\d-\d\d\.json$/.test(f));
    assert.equal(copies.length, 1, 'the first store of the day kept a copy');
    const file = path.join(dir, copies[0]);
    fs.copyFileSync(path.join(p.backups, copies[0]), file);
    // The copy holds the board before the restores: the running line "here".
    await restores(file, 'בית הכנסת', REPLACES_UNDO_ONLY);
    assert.equal(await page.$eval('#tTicker', (el) => el.value), 'here');
  });

  await t.test('the same file chosen twice in a row', async () => {
    const file = write('twice.nelka', JSON.stringify(board({ settings: { shul: 'פעמיים' } })));
    await chooseFile(page, file);
    // The board is again the one today's copy holds.
    assert.equal((await question(page)).text, REPLACES('פעמיים'));
    await cancel(page);
    await restores(file, 'פעמיים');
    await page.evaluate(() => {
      Editor.doc().settings.shul = 'אחר';
      Editor.all();
    });
    await restores(file, 'פעמיים', REPLACES_UNDO_ONLY);
  });
  assert.deepEqual(errors, []);
});
