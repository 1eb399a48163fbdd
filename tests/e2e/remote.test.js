// Remote update end to end: the program's test build against the real
// maker's site on loopback, driven in chromium. Turning it on puts the board
// on the site; a change made there reaches the editor, its preview and the
// screen window within one pull (the page clocks are driven, never slept);
// the editor's edits reach the site after the push; the two windows and the
// phone do not overwrite each other's newer changes; turning it off deletes
// the board; a site that is gone shows its message and loses nothing.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { makerSite, siteSession } = require('./site-lib');
const { listRows, shot } = require('./screen-lib');
const {
  openEditor,
  held,
  stored,
  toast,
  hideToast,
  boardOf,
  fixed,
  rel,
  note,
  eventually,
} = require('./editor-lib');

// Shabbat 21 June 2025 in Jerusalem, morning: the screen lists the Shabbat
// prayers.
const SAT = '2025-06-21T07:00:00+03:00';
const ON = 'העדכון מרחוק הופעל. שולחים את הקישור לגבאים.';
const OFF = 'העדכון מרחוק בוטל.';
const APPLIED = 'התקבלו שינויים מהעדכון מרחוק ✓';
const NONE = 'אין שינויים חדשים.';
const NO_SITE = 'אין חיבור לאתר. אולי אין אינטרנט במחשב הזה.';
const PUSH_FAILED = 'העדכון מרחוק לא קיבל את השינוי: ';

let dir;
let site;
let s;
let picture;
test.before(async () => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'melvora-remote-'));
  site = await makerSite(dir);
  s = await siteSession(site);
  picture = await s.upload('image/png', await s.picture('תמונה'));
});
test.after(async () => {
  if (s) await s.close();
  if (site) await site.stop();
  fs.rmSync(dir, { recursive: true, force: true });
});

// A board with settings and a picture of its own, which never travel.
function localBoard() {
  return boardOf({
    shab: [fixed('שחרית', '08:00'), rel('מנחה', 'shkia', -40)],
    week: [fixed('שחרית', '06:30', '012345')],
    slides: [note('s1', { title: 'שיעור בגמרא', text: 'אחרי ערבית' })],
    settings: { shul: 'אוהל משה', sub: 'רחוב הרב קוק 5', theme: 'green', ticker: 'ברוכים הבאים' },
  });
}

function withPicture(doc) {
  doc.media = [{ id: 'm1', file: picture, name: 'תמונה' }];
  return doc;
}

// Every /api/remote call of a page and its frames: the frame's address and
// the body.
function recordRelay(page) {
  const calls = [];
  page.on('request', (r) => {
    if (!r.url().endsWith('/api/remote')) return;
    calls.push({ frame: r.frame().url(), body: r.postDataJSON() });
  });
  return calls;
}

async function shownToast(page, text) {
  await eventually(async () => (await toast(page))?.text === text, `the toast "${text}"`, 8000);
  return toast(page);
}

// Turns remote update on in the editor; resolves the stored link once the
// first put's revision is stored.
async function turnOn(page) {
  await page.click('#remoteBtn');
  await page.click('#rOn');
  await shownToast(page, ON);
  return eventually(async () => {
    const link = (await held(s)).settings.remote;
    return link && link.rev >= 1 ? link : null;
  }, 'the link stored with its first revision');
}

// The board as the site holds it, and a change written as the phone's page
// writes it: on the loaded revision, marked "web".
async function onSite(link) {
  const r = await site.boards().get(link.id, link.key);
  assert.equal(r.status, 200, r.body);
  return r.json;
}

async function phoneWrites(link, change) {
  const now = await onSite(link);
  const data = structuredClone(now.data);
  change(data);
  const r = await site.boards().put(link.id, link.key, { src: 'web', data, base: now.rev });
  assert.equal(r.status, 200, r.body);
  return r.json.rev;
}

const phoneChange = (data) => {
  data.rows.shab[0].v = '08:30';
  data.slides[0].title = 'שיעור בגמרא עם הרב';
  data.ticker = 'שבת שלום';
};

test('turning it on puts the board on the site and gives the personal link', async () => {
  const { page, context, errors } = await openEditor(s, {
    doc: withPicture(localBoard()),
    at: SAT,
  });
  try {
    assert.equal(await page.textContent('#remoteBtn'), '📱 עדכון מרחוק');
    const link = await turnOn(page);
    assert.match(link.id, /^[a-z0-9]{8,16}$/);
    assert.match(link.key, /^[a-z0-9]{10,40}$/);
    assert.equal(await page.textContent('#remoteBtn'), '📱 עדכון מרחוק ✓');
    assert.equal(await page.isVisible('#rOnBox'), true);
    assert.equal(await page.isVisible('#rOff'), false);
    assert.equal(await page.inputValue('#rLink'), `${site.base}board/${link.id}#k=${link.key}`);
    // The site holds the remote part, written by the program, and nothing of
    // the pictures or the other settings.
    const there = await onSite(link);
    assert.equal(there.src, 'pc');
    assert.equal(there.rev, link.rev);
    const doc = await held(s);
    assert.deepEqual(there.data, {
      v: 1,
      rows: doc.rows,
      slides: doc.slides,
      ticker: 'ברוכים הבאים',
      over: {},
      shul: 'אוהל משה',
    });
    assert.doesNotMatch(JSON.stringify(there.data), new RegExp(picture));
    await shot(page, 'remote-on');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('a change from the phone reaches the editor, its preview and the screen within one pull', async () => {
  const { page, context, errors } = await openEditor(s, {
    doc: withPicture(localBoard()),
    at: SAT,
  });
  const screen = await s.open({ at: SAT });
  try {
    const calls = recordRelay(page);
    const link = await turnOn(page);
    await hideToast(page);
    const rev = await phoneWrites(link, phoneChange);

    await page.clock.runFor(30000);
    await shownToast(page, APPLIED);
    assert.equal(await page.inputValue('#r_shab .pr >> nth=0 >> [data-f="v"]'), '08:30');
    assert.equal(
      await page.inputValue('#slides .sl >> nth=0 >> [data-f="title"]'),
      'שיעור בגמרא עם הרב',
    );
    assert.equal(await page.inputValue('#tTicker'), 'שבת שלום');
    const doc = await held(s);
    assert.equal(doc.rows.shab[0].v, '08:30');
    assert.equal(doc.settings.ticker, 'שבת שלום');
    assert.deepEqual(doc.settings.remote, { ...link, rev });
    // What never travels stays as it was.
    assert.equal(doc.settings.sub, 'רחוב הרב קוק 5');
    assert.equal(doc.settings.theme, 'green');
    assert.deepEqual(
      doc.media.map((m) => m.file),
      [picture],
    );
    // The preview shows the new time; it never pulls by itself.
    const preview = page.frames().find((f) => f.url().includes('preview=1'));
    await eventually(
      async () =>
        (await listRows(preview, 'sPray')).some((r) => r.n === 'שחרית' && r.t === '08:30'),
      'the preview shows 08:30',
    );
    assert.ok(
      calls.every((c) => !c.frame.includes('preview=1')),
      JSON.stringify(calls),
    );

    // The screen window pulls on its own clock: after its pull it shows the
    // new time at once, and stores nothing the editor has not.
    await screen.page.clock.runFor(30000);
    await eventually(
      async () =>
        (await listRows(screen.page, 'sPray')).some((r) => r.n === 'שחרית' && r.t === '08:30'),
      'the screen shows 08:30',
    );
    assert.deepEqual(await held(s), doc);
    await shot(screen.page, 'remote-screen-after-pull');
    assert.deepEqual(errors, []);
    assert.deepEqual(screen.errors, []);
  } finally {
    await screen.context.close();
    await context.close();
  }
});

test('the screen puts a change into the board as stored, not into its older copy', async () => {
  const { page, context } = await openEditor(s, { doc: withPicture(localBoard()), at: SAT });
  const screen = await s.open({ at: SAT });
  try {
    const link = await turnOn(page);
    // The screen's reload at 20 s takes the board as it is now...
    await screen.page.clock.runFor(20500);
    // ...then the editor changes a setting and stores it, and the phone
    // changes a prayer, before the screen's pull at 30 s.
    await page.evaluate(() => {
      Editor.doc().settings.sub = 'רחוב חדש 7';
      Editor.save(true);
    });
    await eventually(
      async () => (await held(s)).settings.sub === 'רחוב חדש 7',
      'the setting stored',
    );
    await phoneWrites(link, phoneChange);
    await screen.page.clock.runFor(10000);
    await eventually(async () => (await held(s)).rows.shab[0].v === '08:30', 'the change stored');
    const doc = await held(s);
    assert.equal(doc.settings.sub, 'רחוב חדש 7');
    assert.deepEqual(
      doc.media.map((m) => m.file),
      [picture],
    );
    await eventually(
      async () =>
        (await listRows(screen.page, 'sPray')).some((r) => r.n === 'שחרית' && r.t === '08:30'),
      'the screen shows 08:30',
    );
  } finally {
    await screen.context.close();
    await context.close();
  }
});

test('an editor that missed a phone change sends nothing over it', async () => {
  const { page, context } = await openEditor(s, { doc: withPicture(localBoard()), at: SAT });
  try {
    const link = await turnOn(page);
    // The phone changes the board while the editor does not pull (its clock
    // stands). A change of a setting that the site does not hold sends
    // nothing at all.
    const rev = await phoneWrites(link, phoneChange);
    await page.evaluate(() => {
      Editor.doc().settings.theme = 'blue';
      Editor.save();
    });
    await stored(s, page);
    await page.clock.runFor(2600);
    await new Promise((r) => setTimeout(r, 300));
    assert.equal((await onSite(link)).rev, rev);
    // A change of a row would be sent: the pull before it takes the phone's
    // change first, which replaces the rows whole, so the old rows never
    // reach the site.
    await page.locator('#r_week .pr >> nth=0 >> [data-f="n"]').fill('שחרית ותיקין');
    await stored(s, page);
    await page.clock.runFor(2600);
    await shownToast(page, APPLIED);
    await page.clock.runFor(3000);
    await new Promise((r) => setTimeout(r, 300));
    const there = await onSite(link);
    assert.equal(there.rev, rev, 'nothing was put over the phone change');
    assert.equal(there.data.rows.shab[0].v, '08:30');
    const doc = await held(s);
    assert.equal(doc.rows.shab[0].v, '08:30');
    assert.equal(doc.rows.week[0].n, 'שחרית');
    assert.equal(doc.settings.theme, 'blue');
    assert.deepEqual(doc.settings.remote, { ...link, rev });
  } finally {
    await context.close();
  }
});

test('an edit reaches the site 2.5 s after the last save, in one put', async () => {
  const { page, context } = await openEditor(s, { doc: withPicture(localBoard()), at: SAT });
  try {
    const calls = recordRelay(page);
    const link = await turnOn(page);
    const before = (await onSite(link)).rev;
    const puts = () => calls.filter((c) => c.body.op === 'put').length;
    const putsBefore = puts();
    const name = page.locator('#r_shab .pr >> nth=0 >> [data-f="n"]');
    await name.fill('שחרית ותיקין');
    await stored(s, page);
    await page.clock.runFor(1000);
    await name.fill('שחרית ותיקין א');
    await stored(s, page);
    // 1.5 s after the first save's push would have gone: nothing yet.
    await page.clock.runFor(2000);
    await new Promise((r) => setTimeout(r, 300));
    assert.equal(puts(), putsBefore);
    await page.clock.runFor(600);
    await eventually(async () => (await onSite(link)).rev === before + 1, 'one put');
    const there = await onSite(link);
    assert.equal(there.src, 'pc');
    assert.equal(there.data.rows.shab[0].n, 'שחרית ותיקין א');
    assert.equal(puts(), putsBefore + 1);
    // The put's revision is taken; a save that changes nothing the site
    // holds sends nothing.
    await eventually(async () => (await held(s)).settings.remote.rev === before + 1, 'rev kept');
    await page.evaluate(() => {
      Editor.doc().settings.theme = 'gold';
      Editor.save(true);
    });
    await page.clock.runFor(3000);
    await new Promise((r) => setTimeout(r, 300));
    assert.equal(puts(), putsBefore + 1);
  } finally {
    await context.close();
  }
});

test('checking now, the copy button, WhatsApp and the browser', async () => {
  const { page, context } = await openEditor(s, { doc: localBoard(), at: SAT });
  await context.grantPermissions(['clipboard-read', 'clipboard-write']);
  try {
    const calls = recordRelay(page);
    const link = await turnOn(page);
    const personal = `${site.base}board/${link.id}#k=${link.key}`;
    await page.click('#rSync');
    await shownToast(page, NONE);
    assert.match(await page.textContent('#rStat'), /^נבדק לאחרונה: \d\d:\d\d$/);
    assert.equal(calls.at(-1).body.op, 'get');

    await page.click('#rCopy');
    await eventually(async () => (await page.textContent('#rCopy')) === 'הועתק ✓', 'copied');
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), personal);
    await page.clock.runFor(1700);
    assert.equal(await page.textContent('#rCopy'), 'הועתק ✓');
    await page.clock.runFor(150);
    assert.equal(await page.textContent('#rCopy'), 'העתקה');

    const links = [];
    page.on('request', (r) => {
      if (r.url().endsWith('/api/link')) links.push(r.postDataJSON().url);
    });
    const opened = s.h.records().length;
    await page.click('#rWa');
    await page.click('#rOpen');
    await eventually(() => links.length === 2, 'two links handed on');
    const message = `הקישור לעדכון לוח המודעות של אוהל משה: ${personal}`;
    assert.deepEqual(links, [`https://wa.me/?text=${encodeURIComponent(message)}`, personal]);
    // The share page opens in the user's browser; the loopback site's
    // address is no https one, so the program hands it nowhere.
    const recs = await s.h.settled(opened + 1);
    assert.deepEqual(
      recs.slice(opened).map((r) => r.args.at(-1)),
      [links[0]],
    );
  } finally {
    await context.close();
  }
});

test('turning it off deletes the board on the site and cancels a pending push', async () => {
  const { page, context } = await openEditor(s, { doc: localBoard(), at: SAT });
  try {
    const calls = recordRelay(page);
    const link = await turnOn(page);
    await page.locator('#r_shab .pr >> nth=0 >> [data-f="n"]').fill('שחרית מוקדמת');
    await stored(s, page);
    await page.click('#rStop');
    assert.equal(await page.textContent('#askTitle'), 'לבטל את העדכון מרחוק?');
    await page.click('#askYes');
    await shownToast(page, OFF);
    assert.equal(await page.isVisible('#rOff'), true);
    assert.equal(await page.isVisible('#rOnBox'), false);
    assert.equal(await page.textContent('#remoteBtn'), '📱 עדכון מרחוק');
    await eventually(async () => (await held(s)).settings.remote === null, 'the link removed');
    // The pending push never goes out.
    await page.clock.runFor(5000);
    await new Promise((r) => setTimeout(r, 300));
    assert.deepEqual(
      calls.slice(-2).map((c) => c.body.op),
      ['put', 'delete'],
    );
    assert.notEqual((await toast(page))?.text?.startsWith(PUSH_FAILED), true);
    // The site refuses the old link.
    await eventually(
      async () => (await site.boards().get(link.id, link.key)).status === 403,
      'gone',
    );
    const refused = await site.boards().get(link.id, link.key);
    assert.ok(refused.json.error, refused.body);
    // With remote update off, nothing reaches the relay: no push, no pull.
    const count = calls.length;
    await page.locator('#r_shab .pr >> nth=0 >> [data-f="n"]').fill('שחרית');
    await stored(s, page);
    await page.clock.runFor(65000);
    await new Promise((r) => setTimeout(r, 300));
    assert.equal(calls.length, count);
  } finally {
    await context.close();
  }
});

test('the editor does not pull while hidden, and pulls when shown again', async () => {
  const { page, context } = await openEditor(s, { doc: localBoard(), at: SAT });
  try {
    const calls = recordRelay(page);
    const link = await turnOn(page);
    const gets = () => calls.filter((c) => c.body.op === 'get').length;
    const setShown = (state) =>
      page.evaluate((v) => {
        Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => v });
        document.dispatchEvent(new Event('visibilitychange'));
      }, state);
    await setShown('hidden');
    const before = gets();
    await phoneWrites(link, phoneChange);
    await page.clock.runFor(61000);
    await new Promise((r) => setTimeout(r, 300));
    assert.equal(gets(), before);
    await setShown('visible');
    await shownToast(page, APPLIED);
    assert.equal(gets(), before + 1);
  } finally {
    await context.close();
  }
});

test('a site that is gone: its message, and nothing lost', async () => {
  const { page, context } = await openEditor(s, { doc: localBoard(), at: SAT });
  try {
    const link = await turnOn(page);
    await hideToast(page);
    await site.stop();
    try {
      await page.click('#rSync');
      const shown = await shownToast(page, NO_SITE);
      assert.equal(shown.bad, true);
      // An edit is still stored here; its push fails once aloud, then quietly.
      const name = page.locator('#r_shab .pr >> nth=0 >> [data-f="n"]');
      await name.fill('שחרית א');
      await stored(s, page);
      await page.clock.runFor(2600);
      await shownToast(page, PUSH_FAILED + NO_SITE);
      await hideToast(page);
      await name.fill('שחרית ב');
      await stored(s, page);
      await page.clock.runFor(2600);
      await new Promise((r) => setTimeout(r, 500));
      assert.equal(await toast(page), null);
      const doc = await held(s);
      assert.equal(doc.rows.shab[0].n, 'שחרית ב');
      assert.deepEqual(doc.settings.remote, link);
    } finally {
      await site.start();
    }
    // Back online, the next push brings the site up to date.
    await page.locator('#r_shab .pr >> nth=0 >> [data-f="n"]').fill('שחרית ג');
    await stored(s, page);
    await page.clock.runFor(2600);
    await eventually(async () => (await onSite(link)).data.rows.shab[0].n === 'שחרית ג', 'pushed');
  } finally {
    await context.close();
  }
});

test('turning it on without the site: the message, and the button back', async () => {
  const { page, context } = await openEditor(s, { doc: localBoard(), at: SAT });
  try {
    await site.stop();
    try {
      await page.click('#remoteBtn');
      await page.click('#rOn');
      await shownToast(page, NO_SITE);
      assert.equal(await page.isEnabled('#rOn'), true);
      assert.equal(await page.isVisible('#rOff'), true);
      assert.equal((await held(s)).settings.remote ?? null, null);
    } finally {
      await site.start();
    }
  } finally {
    await context.close();
  }
});

test('a board made whose first put fails keeps its link, and the next save sends it', async () => {
  const { page, context } = await openEditor(s, { doc: localBoard(), at: SAT });
  try {
    await page.route('**/api/remote', (route) =>
      route.request().postDataJSON().op === 'put' ? route.abort() : route.continue(),
    );
    await page.click('#remoteBtn');
    await page.click('#rOn');
    await shownToast(page, 'התוכנה לא עונה. אולי היא נסגרה? פתחו אותה שוב.');
    assert.equal(await page.isEnabled('#rOn'), true);
    const link = await eventually(async () => (await held(s)).settings.remote, 'link stored');
    assert.equal(link.rev, 0);
    assert.equal(await page.isVisible('#rOnBox'), true);
    assert.equal((await onSite(link)).rev, 0);
    await page.unroute('**/api/remote');
    await page.locator('#r_shab .pr >> nth=0 >> [data-f="n"]').fill('שחרית נץ');
    await stored(s, page);
    await page.clock.runFor(2600);
    await eventually(
      async () => (await onSite(link)).data?.rows?.shab?.[0]?.n === 'שחרית נץ',
      'pushed',
    );
  } finally {
    await context.close();
  }
});
