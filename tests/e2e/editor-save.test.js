// The editor's storing of the board under stress, in real chromium against
// the real program: a store the program refuses and then allows again, one
// store on its way at a time, the window closed or reloaded right after a
// keystroke, the program stopped and started again under the editor, "show
// on the screen" after a slow or failed store, two editor windows, a state
// that fails to arrive, and what the start stores.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { chromium } = require('playwright-core');
const { PORT, makeHome, start, until } = require('./lib');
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
const FAILED = 'השמירה לא הצליחה: ';
const SAVE_FAILED = 'השמירה לא הצליחה';
const GONE = 'התוכנה לא עונה. אולי היא נסגרה? פתחו אותה שוב.';
const SHOWN = 'נפתח חלון התצוגה. גוררים אותו למסך של בית הכנסת ולוחצים "⛶ מסך מלא".';
const UNREADABLE = 'את הלוח השמור לא הצלחנו לקרוא. אפשר להחזיר אותו מגיבוי של אחד הימים האחרונים.';
const HEADER = {
  saved: '✓ הכול נשמר',
  failed: '⚠ לא נשמר. מנסים שוב...',
};

let browser;
test.before(async () => {
  browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ARGS });
});
test.after(async () => {
  await browser.close();
});

// The program in a home of its own, its terms accepted, with `data` as its
// data.json (a text as it is, anything else as JSON; none when undefined)
// and `copies` in its backups folder. Stopped and removed after the test.
async function program(t, { data, copies = {} } = {}) {
  const h = makeHome();
  const config = path.join(h.home, '.config', 'Pardelo');
  const dataPath = path.join(config, 'data.json');
  const backups = path.join(config, 'backups');
  fs.mkdirSync(backups, { recursive: true });
  if (data !== undefined)
    fs.writeFileSync(dataPath, typeof data === 'string' ? data : JSON.stringify(data));
  for (const [name, doc] of Object.entries(copies))
    fs.writeFileSync(path.join(backups, name), JSON.stringify(doc));
  const app = await start(h);
  t.after(async () => {
    await app.stop();
    h.remove();
  });
  const r = await app.api('/api/accept', { method: 'POST', body: '{}' });
  assert.equal(r.status, 200);
  return {
    h,
    app,
    dataPath,
    // The board in data.json, parsed, or null when there is none or it
    // cannot be read.
    stored() {
      try {
        return JSON.parse(fs.readFileSync(dataPath, 'utf8'));
      } catch {
        return null;
      }
    },
    // A folder where the program writes the board before renaming it into
    // place: every store fails, whoever runs the tests.
    refuse() {
      fs.mkdirSync(`${dataPath}.tmp`);
    },
    allow() {
      fs.rmdirSync(`${dataPath}.tmp`);
    },
  };
}

function newContext(t) {
  return browser
    .newContext({
      viewport: { width: 1280, height: 900 },
      locale: 'he-IL',
      timezoneId: 'Asia/Jerusalem',
    })
    .then((context) => {
      t.after(() => context.close());
      return context;
    });
}

// An editor window in `context` (a new one unless given). `before(page)`
// runs before the page loads; unless `ready` is false, resolves once the
// board has arrived and the sections took it. Every toast text shown is
// kept in window.toasts.
async function editor(t, { context, before, ready = true } = {}) {
  const ctx = context || (await newContext(t));
  const page = await ctx.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.addInitScript(() => {
    window.toasts = [];
    // The preview frame is a page of its own, with no toast of the editor.
    if (window !== top) return;
    addEventListener('DOMContentLoaded', () => {
      new MutationObserver((records) => {
        for (const r of records) if (r.addedNodes.length) window.toasts.push(r.target.textContent);
      }).observe(document.getElementById('toastText'), { childList: true });
    });
  });
  if (before) await before(page);
  await page.goto(`${BASE}/`);
  if (ready) await sectionsDrawn(page);
  return { page, errors };
}

// Routes the page's POST /api/data through a gate: while it is shut a store
// waits until let() lets it on; each goes to the real program and its reply
// back to the page. `sent` holds the boards as they went out, `done` each
// with the program's status once it answered, `events` the order of
// 'store' and 'stored' or 'refused' (tests add their own), and `most` the
// largest number of stores that were ever on their way at once.
async function gate(page, { shut = false } = {}) {
  const g = {
    sent: [],
    done: [],
    events: [],
    busy: 0,
    most: 0,
    passes: shut ? 0 : Infinity,
    waiting: [],
    // Lets n more stores through (all of them when n is not given).
    let(n = Infinity) {
      g.passes = n;
      while (g.passes > 0 && g.waiting.length) {
        g.passes--;
        g.waiting.shift()();
      }
    },
    shut() {
      g.passes = 0;
    },
  };
  await page.route('**/api/data', async (route) => {
    const board = JSON.parse(route.request().postData());
    g.sent.push(board);
    g.events.push('store');
    g.busy++;
    g.most = Math.max(g.most, g.busy);
    if (g.passes > 0) g.passes--;
    else await new Promise((resolve) => g.waiting.push(resolve));
    const response = await route.fetch();
    g.busy--;
    g.done.push({ board, status: response.status() });
    g.events.push(response.ok() ? 'stored' : 'refused');
    await route.fulfill({ response });
  });
  return g;
}

// Types at the end of the running line, the simplest edit of the board.
async function typeTicker(page, text) {
  await page.focus('#tTicker');
  await page.keyboard.press('Control+End');
  await page.keyboard.type(text);
}

const header = (page) =>
  page.$eval('#saveState', (el) => ({ state: el.className, text: el.textContent }));
const toasts = (page) => page.evaluate(() => window.toasts);
const toastShown = (page) =>
  page.$eval('#toast', (el) => (el.hidden ? null : el.querySelector('#toastText').textContent));
const docOf = (page) => page.evaluate(() => JSON.parse(JSON.stringify(Editor.doc())));

test('a refused store shows its message once, is retried, and lands when allowed', async (t) => {
  const p = await program(t, { data: board({ settings: { ticker: 'start' } }) });
  const { page, errors } = await editor(t);
  const g = await gate(page);
  p.refuse();

  await typeTicker(page, ' one');
  await page.waitForFunction(() => document.getElementById('saveState').className === 'failed');
  assert.deepEqual(await header(page), { state: 'failed', text: HEADER.failed });
  assert.equal(await toastShown(page), FAILED + SAVE_FAILED);
  // A second try of a newer board fails as well, without a second message.
  await typeTicker(page, ' two');
  assert.ok(await until(() => g.done.length === 2), 'the second try was made');
  assert.deepEqual(
    g.done.map((d) => [d.status, d.board.settings.ticker]),
    [
      [400, 'start one'],
      [400, 'start one two'],
    ],
  );
  assert.deepEqual(await toasts(page), [FAILED + SAVE_FAILED]);
  assert.equal(p.stored().settings.ticker, 'start');

  // Allowed again: with no edit made, the retry stores the newest board.
  p.allow();
  await page.waitForFunction(() => document.getElementById('saveState').className === 'saved', {
    timeout: 15000,
  });
  assert.deepEqual(await header(page), { state: 'saved', text: HEADER.saved });
  assert.equal(g.done.at(-1).status, 200);
  assert.equal(g.sent.length, 3, 'one retry, no edit');
  assert.equal(p.stored().settings.ticker, 'start one two');
  assert.deepEqual(p.stored(), await docOf(page));
  assert.deepEqual(await toasts(page), [FAILED + SAVE_FAILED]);

  // A later failure is news again.
  p.refuse();
  await typeTicker(page, ' three');
  await page.waitForFunction(() => window.toasts.length === 2);
  assert.deepEqual(await toasts(page), [FAILED + SAVE_FAILED, FAILED + SAVE_FAILED]);
  p.allow();
  assert.deepEqual(errors, []);
});

test('one store on its way at a time; save(true) resolves when its own board is stored', async (t) => {
  const p = await program(t, { data: board() });
  const { page, errors } = await editor(t);
  const g = await gate(page, { shut: true });

  // Typing stores 400 ms after the last key; that store is held while more
  // is typed and an immediate save is asked for.
  await typeTicker(page, 'a');
  assert.ok(await until(() => g.sent.length === 1), 'the delayed store went out');
  await typeTicker(page, 'bcd');
  await page.evaluate(() => {
    window.resolved = [];
    Editor.save(true).then(() => window.resolved.push('now'));
  });
  // Nothing more goes out while the first store is on its way.
  assert.equal(await until(() => g.sent.length > 1, 700), false, 'a second store overtook');
  g.let();
  await page.waitForFunction(() => window.resolved.includes('now'));
  assert.deepEqual(
    g.sent.map((b) => b.settings.ticker),
    ['a', 'abcd'],
  );
  assert.equal(p.stored().settings.ticker, 'abcd');

  // Two immediate saves: the first resolves with its store, the second only
  // when the store that holds its newer board has landed.
  g.shut();
  await page.evaluate(() => {
    window.resolved = [];
    Editor.doc().settings.ticker = 'first';
    Editor.save(true).then(() => window.resolved.push('first'));
  });
  assert.ok(await until(() => g.sent.length === 3));
  await page.evaluate(() => {
    Editor.doc().settings.ticker = 'second';
    Editor.save(true).then(() => window.resolved.push('second'));
  });
  g.let(1);
  await page.waitForFunction(() => window.resolved.includes('first'));
  assert.ok(await until(() => g.sent.length === 4), 'the newer board went out after the reply');
  assert.deepEqual(await page.evaluate(() => window.resolved), ['first']);
  assert.equal((await header(page)).state, 'saving', 'the header says saved too early');
  assert.equal(p.stored().settings.ticker, 'first');
  g.let(1);
  await page.waitForFunction(() => window.resolved.includes('second'));
  assert.equal(p.stored().settings.ticker, 'second');
  assert.deepEqual(p.stored(), await docOf(page));
  assert.equal(g.most, 1, 'two stores were on their way at once');
  assert.equal(g.sent.length, 4);
  assert.deepEqual(errors, []);
});

test('the preview shows each board as it was stored, not edits still on their way', async (t) => {
  await program(t, { data: board({ settings: { ticker: 'start' } }) });
  const { page, errors } = await editor(t);
  const frame = await (await page.waitForSelector('#pv[src]')).contentFrame();
  await frame.waitForFunction(() => document.getElementById('sTkT').textContent === 'start');
  // Every text the preview's running line shows from now on, in order.
  await frame.evaluate(() => {
    const line = document.getElementById('sTkT');
    window.shown = [];
    new MutationObserver(() => window.shown.push(line.textContent)).observe(line, {
      childList: true,
    });
  });
  const shown = () => frame.evaluate(() => window.shown);
  const g = await gate(page, { shut: true });

  // The first store is held while more is typed; the next one waits for it.
  await typeTicker(page, ' a');
  assert.ok(await until(() => g.sent.length === 1), 'the delayed store went out');
  await typeTicker(page, ' b');
  await page.waitForTimeout(600);
  g.let(1);
  assert.ok(await until(() => g.sent.length === 2), 'the newer board went out after the reply');
  // At once, long before the preview's own 20-second load.
  await frame.waitForFunction(() => window.shown.length === 1, null, { timeout: 3000 });
  // While the newer board is on its way the preview keeps the stored one.
  await page.waitForTimeout(300);
  assert.deepEqual(await shown(), ['start a']);
  g.let();
  await frame.waitForFunction(() => window.shown.length === 2, null, { timeout: 3000 });
  assert.deepEqual(await shown(), ['start a', 'start a b']);
  assert.deepEqual(errors, []);
});

// A full board: 34 rows, 60 announcements of 400 characters, 500 portion
// names and 40 picture entries, about 150 KB: more than twice what a
// request that outlives its window may carry.
function fullBoard() {
  const text = (n) => 'שבת שלום ומבורך לכל הקהל הקדוש '.repeat(20).slice(0, n);
  const rows = (n, week) =>
    Array.from({ length: n }, (_, i) => ({
      n: text(60),
      v: `0${i % 10}:15`,
      ...(week ? { days: '01234' } : {}),
    }));
  const slides = Array.from({ length: 60 }, (_, i) => ({
    id: `s${i}`,
    k: 'msg',
    title: text(80),
    text: text(400),
    sub: text(80),
  }));
  const over = {};
  for (let i = 0; i < 500; i++)
    over[new Date(Date.UTC(2025, 0, 1 + i)).toISOString().slice(0, 10)] = text(60);
  const media = Array.from({ length: 40 }, (_, i) => ({
    id: `m${i}`,
    file: `picture${String(i).padStart(4, '0')}.png`,
    name: text(80),
  }));
  const doc = board({ settings: { ticker: text(500) }, slides, over, media });
  doc.rows = { fri: rows(12), shab: rows(12), week: rows(10, true) };
  return doc;
}

test('closing the window right after a keystroke', async (t) => {
  const cases = [
    { name: 'a small board: stored on the way out, no question', edit: 'x', ask: false },
    {
      name: 'a full board: the leave question, stored meanwhile',
      full: true,
      edit: 'x',
      ask: true,
    },
    { name: 'a full board with nothing unsaved: no question', full: true, edit: '', ask: false },
  ];
  for (const c of cases) {
    await t.test(c.name, async (t) => {
      const doc = c.full ? fullBoard() : board();
      const p = await program(t, { data: doc });
      const { page, errors } = await editor(t);
      const size = await page.evaluate(() => new Blob([JSON.stringify(Editor.doc())]).size);
      if (c.full) assert.ok(size > 2 * 65536, `the full board has ${size} bytes`);
      else assert.ok(size < 10000, `the small board has ${size} bytes`);
      const dialogs = [];
      page.on('dialog', (d) => dialogs.push(d));
      const before = p.stored();
      if (c.edit) await typeTicker(page, c.edit);
      const typed = Date.now();
      await page.close({ runBeforeUnload: true });
      assert.ok(Date.now() - typed < 400, 'the window was closed before the delayed store');
      const want = (before.settings.ticker || '') + c.edit;
      if (c.ask) {
        await until(() => dialogs.length > 0);
        assert.deepEqual(
          dialogs.map((d) => d.type()),
          ['beforeunload'],
        );
        assert.ok(await until(() => p.stored().settings.ticker === want), 'stored meanwhile');
        await dialogs[0].accept();
      } else if (c.edit) {
        assert.ok(await until(() => p.stored().settings.ticker === want), 'stored on the way out');
      }
      await until(() => page.isClosed());
      assert.equal(page.isClosed(), true);
      if (!c.ask) assert.deepEqual(dialogs, []);
      if (!c.edit) assert.deepEqual(p.stored(), before);
      else assert.equal(p.stored().slides.length, doc.slides.length);
      assert.deepEqual(errors, []);
    });
  }
});

test('a reload right after a keystroke', async (t) => {
  // The store on the way out reaches the program late, or never: the page
  // that the reload brings must still show the keystroke and keep it.
  const cases = [
    { name: 'the store on the way out lands after the new page is served', ms: 1500 },
    { name: 'the store on the way out is lost', ms: null },
  ];
  for (const c of cases) {
    await t.test(c.name, async (t) => {
      const p = await program(t, { data: board({ settings: { ticker: 'start' } }) });
      const { page, errors } = await editor(t);
      let held = true;
      await page.route('**/api/data', async (route) => {
        if (!held) return route.continue();
        if (c.ms === null) return route.abort();
        await new Promise((resolve) => setTimeout(resolve, c.ms));
        return route.continue();
      });
      await typeTicker(page, ' typed');
      await page.reload();
      await sectionsDrawn(page);
      held = false;
      assert.equal(await page.$eval('#tTicker', (el) => el.value), 'start typed');
      assert.ok(
        await until(() => p.stored().settings.ticker === 'start typed'),
        'the keystroke was stored',
      );
      // An edit made in the new page keeps the keystroke of the old one.
      await page.click('#addSlide');
      await page.keyboard.type('after');
      assert.ok(await until(() => p.stored().slides.some((s) => s.title === 'after')));
      assert.equal(p.stored().settings.ticker, 'start typed');
      // The next reload, with everything stored, shows the board as stored.
      await page.reload();
      await sectionsDrawn(page);
      assert.equal(await page.$eval('#tTicker', (el) => el.value), 'start typed');
      assert.deepEqual(errors, []);
    });
  }
});

test('what a page leaves to the next is taken only over the board stored before it', async (t) => {
  await t.test('the leave question answered by staying, and edited and stored since', async (t) => {
    const p = await program(t, { data: fullBoard() });
    const { page, errors } = await editor(t);
    const before = p.stored().settings.ticker;
    page.on('dialog', (d) => d.dismiss());
    await typeTicker(page, 'x');
    await page.close({ runBeforeUnload: true });
    assert.ok(await until(() => p.stored().settings.ticker === `${before}x`), 'stored meanwhile');
    await typeTicker(page, 'y');
    await page.waitForFunction(() => document.getElementById('saveState').className === 'saved');
    assert.equal(p.stored().settings.ticker, `${before}xy`);
    await page.reload();
    await sectionsDrawn(page);
    assert.equal(await page.$eval('#tTicker', (el) => el.value), `${before}xy`);
    // Long enough for a store of an older board to have gone out.
    await page.waitForTimeout(800);
    assert.equal(p.stored().settings.ticker, `${before}xy`);
    assert.deepEqual(errors, []);
  });

  await t.test('a board stored by another window before the reload is kept', async (t) => {
    const p = await program(t, { data: board({ settings: { ticker: 'start' } }) });
    const { page, errors } = await editor(t);
    // This window's stores are lost, also the one on the way out.
    await page.route('**/api/data', (route) => route.abort());
    await typeTicker(page, ' typed');
    const other = board({ settings: { ticker: 'from the other window' } });
    const r = await p.app.api('/api/data', { method: 'POST', body: JSON.stringify(other) });
    assert.equal(r.status, 200);
    await page.reload();
    await sectionsDrawn(page);
    assert.equal(await page.$eval('#tTicker', (el) => el.value), 'from the other window');
    // The new page's stores would land now: it has none to make.
    await page.unroute('**/api/data');
    await page.waitForTimeout(800);
    assert.equal(p.stored().settings.ticker, 'from the other window');
    assert.deepEqual(errors, []);
  });
});

test('the program stopped while the editor is open, and started again', async (t) => {
  const p = await program(t, { data: board({ settings: { ticker: 'start' } }) });
  const { page, errors } = await editor(t);
  await p.app.stop();
  await typeTicker(page, ' typed');
  await page.waitForFunction((text) => window.toasts.includes(text), FAILED + GONE);
  assert.deepEqual(await header(page), { state: 'failed', text: HEADER.failed });
  // Started again, the program holds a token of its own and refuses the
  // page's: the edit made meanwhile still reaches it.
  const again = await start(p.h);
  t.after(() => again.stop());
  assert.ok(
    await until(() => p.stored().settings.ticker === 'start typed', 15000),
    'the edit made while the program was stopped was stored',
  );
  await sectionsDrawn(page);
  assert.equal(await page.$eval('#tTicker', (el) => el.value), 'start typed');
  await page.waitForFunction(() => document.getElementById('saveState').className === 'saved');
  // The page now speaks with the program started again.
  await typeTicker(page, ' and more');
  assert.ok(await until(() => p.stored().settings.ticker === 'start typed and more'));
  assert.deepEqual(errors, []);
});

// No window was opened but the editor at the program's own start.
function onlyOwnWindow(p) {
  assert.deepEqual(
    p.h.records().map((r) => r.args[0]),
    [`--app=${BASE}/`],
    "only the program's own start opened a window",
  );
}

test('"show on the screen" after a slow or a failed store', async (t) => {
  await t.test('a slow store: the screen is asked for once the board is stored', async (t) => {
    const p = await program(t, { data: board() });
    const { page, errors } = await editor(t);
    const g = await gate(page, { shut: true });
    await page.route('**/api/screen', (route) => {
      g.events.push('screen');
      return route.continue();
    });
    await typeTicker(page, 'slow');
    assert.ok(await until(() => g.sent.length === 1));
    await page.click('#showBtn');
    assert.equal(await until(() => g.events.includes('screen'), 700), false);
    g.let();
    await page.waitForFunction((text) => window.toasts.includes(text), SHOWN);
    // The store held and then the one "show" asked for, both before the
    // screen.
    assert.deepEqual(g.events, ['store', 'stored', 'store', 'stored', 'screen']);
    assert.equal(p.stored().settings.ticker, 'slow');
    assert.deepEqual(
      (await p.h.settled(2)).map((r) => [r.prog, r.args[0]]),
      [
        ['chromium', `--app=${BASE}/`],
        ['chromium', `--app=${BASE}/?screen=1`],
      ],
      "the program's own start, then the screen",
    );
    assert.deepEqual(errors, []);
  });

  await t.test('a failed store: its message stays and no screen opens', async (t) => {
    const p = await program(t, { data: board() });
    const { page, errors } = await editor(t);
    const g = await gate(page);
    await page.route('**/api/screen', (route) => {
      g.events.push('screen');
      return route.continue();
    });
    p.refuse();
    await typeTicker(page, 'lost');
    await page.click('#showBtn2');
    await page.waitForFunction(() => window.toasts.length > 0);
    // The next try, two seconds later, comes after anything that show()
    // would still have done.
    assert.ok(await until(() => g.events.length >= 4, 5000), 'the store was tried again');
    assert.deepEqual(g.events, ['store', 'refused', 'store', 'refused']);
    assert.deepEqual(await toasts(page), [FAILED + SAVE_FAILED]);
    assert.equal(await toastShown(page), FAILED + SAVE_FAILED);
    onlyOwnWindow(p);
    p.allow();
    assert.deepEqual(errors, []);
  });

  await t.test('a store that keeps failing: each "show" says so again', async (t) => {
    const p = await program(t, { data: board() });
    const { page, errors } = await editor(t);
    const g = await gate(page);
    p.refuse();
    await typeTicker(page, 'lost');
    await page.waitForFunction(() => window.toasts.length === 1);
    await page.keyboard.press('Escape');
    assert.equal(await toastShown(page), null);
    for (const button of ['#showBtn', '#showBtn2']) {
      const tried = g.events.length;
      await page.click(button);
      await page.waitForFunction(() => !document.getElementById('toast').hidden);
      assert.equal(await toastShown(page), FAILED + SAVE_FAILED, `${button}: no answer`);
      assert.ok(g.events.length > tried, `${button}: the store was tried`);
      await page.keyboard.press('Escape');
    }
    onlyOwnWindow(p);
    p.allow();
    assert.deepEqual(errors, []);
  });
});

test('two editor windows of one profile', async (t) => {
  const p = await program(t, { data: board({ settings: { ticker: 'start' } }) });
  const context = await newContext(t);
  const a = await editor(t, { context });
  const b = await editor(t, { context });
  const gb = await gate(b.page);
  const tickerOf = (page) => page.$eval('#tTicker', (el) => el.value);
  // Messages on the board channel as B hears them.
  await b.page.evaluate(() => {
    window.heard = 0;
    new BroadcastChannel('Pardelo-board').onmessage = () => window.heard++;
    window.sameWindow = true;
  });

  // B has nothing unsaved: A's board shows in B without a reload.
  await typeTicker(a.page, ' from A');
  await b.page.waitForFunction(() => document.getElementById('tTicker').value === 'start from A');
  assert.equal(await b.page.evaluate(() => window.sameWindow), true);
  assert.equal((await docOf(b.page)).settings.ticker, 'start from A');

  // B's own edit is on its way (held): A's next board is not taken over it.
  gb.shut();
  await typeTicker(b.page, ' and B');
  assert.ok(await until(() => gb.sent.length === 1));
  const heard = await b.page.evaluate(() => window.heard);
  await typeTicker(a.page, ' again');
  await b.page.waitForFunction((n) => window.heard > n, heard);
  assert.equal(
    await until(async () => (await tickerOf(b.page)) !== 'start from A and B', 500),
    false,
    'B took the board over its own edit',
  );
  assert.equal((await docOf(b.page)).settings.ticker, 'start from A and B');
  assert.equal(p.stored().settings.ticker, 'start from A again');

  // B's store lands, and A, with nothing unsaved, takes B's board.
  gb.let();
  await a.page.waitForFunction(
    () => document.getElementById('tTicker').value === 'start from A and B',
  );
  assert.equal(p.stored().settings.ticker, 'start from A and B');
  assert.deepEqual([...a.errors, ...b.errors], []);
});

// The page without the state the program puts into it, as a page whose
// state could not be read there: the start then asks /api/state for it.
async function withoutBootState(page) {
  await page.route(`${BASE}/`, async (route) => {
    const reply = await route.fetch();
    const body = (await reply.text()).replace(
      /<script type="application\/json" id="bootState">[^<]*<\/script>/,
      '',
    );
    assert.ok(!body.includes('id="bootState"'), 'the page held no state to take out');
    await route.fulfill({ response: reply, body });
  });
}

test('the start takes the state from the page: no round trip, and markup in the board stays text', async (t) => {
  const shul = '</script><script>window.pwned = 1</script><!-- \u2028';
  const title = 'מודעה </SCRIPT> <b>x</b> \u2029 סוף';
  await program(t, {
    data: board({ settings: { shul }, slides: [{ k: 'msg', title, text: '', on: true }] }),
  });
  const asked = [];
  const { page, errors } = await editor(t, {
    before: (page) =>
      page.on('request', (r) => {
        if (r.url().endsWith('/api/state')) asked.push(r.frame() === page.mainFrame());
      }),
  });
  assert.equal(await page.$eval('#slides [data-f="title"]', (el) => el.value), title);
  await page.waitForFunction(() => {
    const frame = document.getElementById('pv').contentDocument;
    return frame && frame.getElementById('sName') && frame.getElementById('sName').textContent;
  });
  assert.equal(
    await page.evaluate(
      () => document.getElementById('pv').contentDocument.getElementById('sName').textContent,
    ),
    shul,
  );
  assert.equal(await page.evaluate(() => window.pwned), undefined);
  assert.equal(await page.$('#bootState'), null, 'the state stays in the page after it was taken');
  assert.deepEqual(asked, [], 'the editor or its preview asked for the state at start');
  // A reload takes the board as stored by then.
  await typeTicker(page, 'after the reload');
  await page.waitForFunction(() => document.getElementById('saveState').className === 'saved');
  await page.reload();
  await sectionsDrawn(page);
  assert.equal(await page.$eval('#tTicker', (el) => el.value), 'after the reload');
  assert.deepEqual(asked, []);
  assert.deepEqual(errors, []);
});

test("the preview's running line holds still while the user types, and goes on after", async (t) => {
  await program(t, {
    data: board({
      settings: { ticker: 'שורה רצה ארוכה מספיק כדי לנוע' },
      slides: [{ k: 'msg', title: 'מודעה', text: '', on: true }],
    }),
  });
  const { page, errors } = await editor(t);
  // The state of the preview's running line: its motion's play state and
  // where it stands.
  const line = () =>
    page.evaluate(() => {
      const frame = document.getElementById('pv').contentDocument;
      const run = frame && frame.getElementById('sTkT').getAnimations()[0];
      return run ? { state: run.playState, at: Number(run.currentTime) } : null;
    });
  await page.waitForFunction(() => {
    const frame = document.getElementById('pv').contentDocument;
    const el = frame && frame.getElementById('sTkT');
    return el && el.getAnimations().some((a) => a.playState === 'running');
  });
  await page.focus('#slides [data-f="title"]');
  await page.keyboard.type('x');
  const held = await line();
  assert.equal(held.state, 'paused');
  await page.keyboard.type('y');
  assert.equal((await line()).state, 'paused');
  // It goes on from where it stood, not from the start.
  await page.waitForFunction(() => {
    const el = document.getElementById('pv').contentDocument.getElementById('sTkT');
    return el.getAnimations().some((a) => a.playState === 'running');
  });
  assert.ok((await line()).at >= held.at);
  assert.deepEqual(errors, []);
});

test('a state that fails at start leaves the sections inert and stores nothing', async (t) => {
  const cases = [
    {
      name: 'the program answers with an error',
      fail: (route) =>
        route.fulfill({
          status: 500,
          contentType: 'application/json',
          body: JSON.stringify({ error: 'משהו נשבר' }),
        }),
      message: 'משהו נשבר',
    },
    { name: 'no answer at all', fail: (route) => route.abort(), message: GONE },
  ];
  for (const c of cases) {
    await t.test(c.name, async (t) => {
      const p = await program(t, { data: board({ settings: { ticker: 'start' } }) });
      const posts = [];
      const { page, errors } = await editor(t, {
        ready: false,
        before: async (page) => {
          page.on('request', (r) => {
            if (r.url().endsWith('/api/data')) posts.push(r.method());
          });
          await withoutBootState(page);
          await page.route('**/api/state', c.fail);
        },
      });
      await page.waitForFunction(() => window.toasts.length > 0);
      assert.deepEqual(await toasts(page), [c.message]);
      assert.equal(await page.$eval('#sections', (el) => el.inert), true);
      // Neither typing nor the add buttons reach the board.
      await page.click('#tTicker', { force: true });
      await page.keyboard.type('typed');
      await page.click('#addSlide', { force: true });
      await page.click('[data-add="fri"]', { force: true });
      await page.evaluate(() => document.getElementById('tTicker').focus());
      await page.keyboard.type('typed');
      assert.equal(await page.$eval('#tTicker', (el) => el.value), '');
      assert.equal(await page.$$eval('#sections .sl, #sections .pr', (els) => els.length), 0);
      // Longer than the delay of a store and the first retry.
      assert.equal(await until(() => posts.length > 0, 2500), false, 'something was stored');
      assert.equal(p.stored().settings.ticker, 'start');
      assert.deepEqual(errors, []);
    });
  }
});

test('the start stores the blank board only on a true first run', async (t) => {
  const copy = board({ settings: { shul: 'אוהל משה', ticker: 'from the copy' } });
  const cases = [
    { name: 'no board, no daily copies', data: undefined, copies: {}, stores: true },
    { name: 'an unreadable board, no daily copies', data: '{"v":1,', copies: {}, stores: true },
    {
      name: 'an unreadable board with daily copies',
      data: '{"v":1, garbage',
      copies: { 'data-2025-06-18.json': copy, 'data-2025-06-19.json': copy },
      stores: false,
    },
  ];
  for (const c of cases) {
    await t.test(c.name, async (t) => {
      const p = await program(t, { data: c.data, copies: c.copies });
      const posts = [];
      const { page, errors } = await editor(t, {
        before: (page) =>
          page.on('request', (r) => {
            if (r.url().endsWith('/api/data')) posts.push(r.postData());
          }),
      });
      if (c.stores) {
        assert.ok(await until(() => posts.length === 1), 'the blank board was stored');
        await page.waitForFunction(
          () => document.getElementById('saveState').className === 'saved',
        );
        assert.deepEqual(p.stored(), await docOf(page));
        assert.equal(p.stored().settings.shul, 'בית הכנסת');
        return;
      }
      await page.waitForFunction((text) => window.toasts.includes(text), UNREADABLE);
      assert.equal(await until(() => posts.length > 0, 1000), false, 'the blank board was stored');
      assert.equal(fs.readFileSync(p.dataPath, 'utf8'), c.data);
      // The toast's button opens the backups dialog with the copies.
      await page.click('#toastBtns button');
      await page.waitForSelector('#backupDlg:not([hidden]) #blist .brow');
      assert.deepEqual(
        await page.$$eval('#blist [data-bk]', (els) => els.map((el) => el.dataset.bk)),
        ['2025-06-19', '2025-06-18'],
      );
      await page.keyboard.press('Escape');
      // Showing the board on the screen is no edit: the blank board in its
      // place is still not stored.
      await page.click('#showBtn');
      await page.waitForFunction((text) => window.toasts.includes(text), SHOWN);
      assert.deepEqual(posts, []);
      assert.equal(fs.readFileSync(p.dataPath, 'utf8'), c.data);
      // The user's first edit stores the board, blank but for the edit.
      await typeTicker(page, 'new');
      assert.ok(await until(() => posts.length === 1));
      assert.ok(await until(() => p.stored()?.settings.ticker === 'new'));
      assert.deepEqual(errors, []);
    });
  }
});
