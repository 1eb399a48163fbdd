// Remote update end to end: the program's test build against the real
// maker's site on loopback, driven in chromium. Turning it on puts the board
// on the site; a change saved on the site's phone page, opened from the
// personal link in a phone-sized window, reaches the editor, its preview and
// the screen window within one pull (the page clocks are driven, never
// slept); the editor's edits reach the site, and the phone page, after the
// push; the two windows and the phone do not overwrite each other's newer
// changes, and a put's late reply does not move the link's revision back or
// onto another board; turning it off deletes the board and the phone page
// shows the site's refusal; a site that is gone shows its message and loses
// nothing.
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
const PHONE_SAVED = 'נשמר. הלוח יתעדכן תוך כחצי דקה.';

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

// The board as the site holds it, and a change written through the site's
// API as the phone page writes it (on the loaded revision, marked "web"):
// the tests of races use it to place a phone change at an exact moment.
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

// The personal link opened as a gabbai opens it: a phone-sized window of
// its own, with touch, its clock held at `SAT`. Resolves once the page has
// drawn the board or the site's message.
async function openPhone(address) {
  const context = await s.browser.newContext({
    viewport: { width: 390, height: 844 },
    deviceScaleFactor: 1,
    isMobile: true,
    hasTouch: true,
    locale: 'he-IL',
    timezoneId: 'Asia/Jerusalem',
  });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.clock.install({ time: new Date(SAT) - 60000 });
  await page.clock.pauseAt(new Date(SAT));
  await page.goto(address);
  await phoneDrawn(page);
  return { page, context, errors };
}

async function phoneDrawn(page) {
  await page.waitForSelector('#loading', { state: 'hidden' });
}

const phoneField = (page, list, i, f) => page.locator(`${list} >> nth=${i} >> [data-f="${f}"]`);

// Presses the phone page's save button and waits for its confirmation, in
// the status line and in the toast.
async function phoneSave(page) {
  await page.tap('#saveBtn');
  await page.waitForFunction((said) => {
    const toastShown = !document.getElementById('toast').hidden;
    return (
      document.getElementById('saveState').textContent === said &&
      toastShown &&
      document.getElementById('toastText').textContent === said
    );
  }, PHONE_SAVED);
}

test('a gabbai changes the board on the phone page: the editor, its preview and the screen show it within one pull, and back', async () => {
  const { page, context, errors } = await openEditor(s, {
    doc: withPicture(localBoard()),
    at: SAT,
  });
  const screen = await s.open({ at: SAT });
  let phone = null;
  try {
    const calls = recordRelay(page);
    const link = await turnOn(page);
    await hideToast(page);

    // The link the remote dialog shows, opened on the phone.
    phone = await openPhone(await page.inputValue('#rLink'));
    const p = phone.page;
    assert.equal(await p.textContent('#shul'), 'אוהל משה');
    assert.equal(await p.isVisible('#sections'), true);
    assert.equal(await phoneField(p, '#r_shab .pr', 0, 'v').inputValue(), '08:00');
    await phoneField(p, '#r_shab .pr', 0, 'v').fill('08:30');
    await phoneField(p, '#slides .sl', 0, 'text').fill('אחרי ערבית, עם הרב');
    await p.fill('#tTicker', 'שבת שלום');
    await phoneSave(p);
    await shot(p, 'remote-phone-saved');
    const there = await onSite(link);
    assert.equal(there.src, 'web');
    assert.equal(there.rev, link.rev + 1);
    const rev = there.rev;

    await page.clock.runFor(30000);
    await shownToast(page, APPLIED);
    assert.equal(await page.inputValue('#r_shab .pr >> nth=0 >> [data-f="v"]'), '08:30');
    assert.equal(
      await page.inputValue('#slides .sl >> nth=0 >> [data-f="text"]'),
      'אחרי ערבית, עם הרב',
    );
    assert.equal(await page.inputValue('#tTicker'), 'שבת שלום');
    const doc = await held(s);
    assert.equal(doc.rows.shab[0].v, '08:30');
    assert.equal(doc.slides[0].text, 'אחרי ערבית, עם הרב');
    assert.equal(doc.slides[0].title, 'שיעור בגמרא');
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

    // An edit in the editor goes out with the push, and the phone page,
    // opened again, shows it beside its own change.
    await page.locator('#r_shab .pr >> nth=0 >> [data-f="n"]').fill('שחרית ותיקין');
    await stored(s, page);
    await page.clock.runFor(2600);
    await eventually(async () => (await onSite(link)).rev === rev + 1, 'the push');
    await p.reload();
    await phoneDrawn(p);
    assert.equal(await phoneField(p, '#r_shab .pr', 0, 'n').inputValue(), 'שחרית ותיקין');
    assert.equal(await phoneField(p, '#r_shab .pr', 0, 'v').inputValue(), '08:30');
    assert.equal(await phoneField(p, '#slides .sl', 0, 'text').inputValue(), 'אחרי ערבית, עם הרב');

    // Turned off, the personal link shows the site's refusal and no board.
    await page.click('#rStop');
    await page.click('#askYes');
    await shownToast(page, OFF);
    await eventually(
      async () => (await site.boards().get(link.id, link.key)).status === 403,
      'the board gone',
    );
    const refusal = (await site.boards().get(link.id, link.key)).json.error;
    assert.ok(refusal);
    await p.reload();
    await phoneDrawn(p);
    assert.equal(await p.textContent('#msg'), refusal);
    assert.equal(await p.isVisible('#sections'), false);
    assert.equal(await p.isVisible('#bar'), false);
    await shot(p, 'remote-phone-refused');
    assert.deepEqual(errors, []);
    assert.deepEqual(screen.errors, []);
    assert.deepEqual(phone.errors, []);
  } finally {
    if (phone) await phone.context.close();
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
    // The browser may tell of the request after the site has answered it.
    await eventually(() => puts() === putsBefore + 1, 'the put seen');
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

// Holds the reply to the editor's next put: the put reaches the site at
// once, its reply reaches the page only on release(). `reply` resolves the
// site's answer once it has come.
async function holdNextPut(page) {
  let holding = true;
  let arrived;
  let release;
  const reply = new Promise((r) => (arrived = r));
  const released = new Promise((r) => (release = r));
  await page.route('**/api/remote', async (route) => {
    if (!holding || route.request().postDataJSON().op !== 'put') return route.continue();
    holding = false;
    const response = await route.fetch();
    arrived(await response.json());
    await released;
    await route.fulfill({ response });
  });
  return { reply, release };
}

// Lets a held put reply reach the editor and waits until the editor has
// dealt with it: it draws the remote button anew right after taking (or
// refusing) the reply's revision.
async function deliver(page, held) {
  await page.evaluate(() => {
    document.getElementById('remoteBtn').textContent = '';
  });
  held.release();
  await page.waitForFunction(() => document.getElementById('remoteBtn').textContent !== '');
}

test("a put's late reply moves the revision only of its own board, and only forward", async () => {
  const { page, context } = await openEditor(s, { doc: localBoard(), at: SAT });
  const name = page.locator('#r_shab .pr >> nth=0 >> [data-f="n"]');
  try {
    const first = await turnOn(page);
    await hideToast(page);

    // A push to the first board is on its way back when remote update is
    // turned off and on again: its revision belongs to a board the editor
    // no longer has.
    const late = await holdNextPut(page);
    await name.fill('שחרית מוקדמת');
    await stored(s, page);
    await page.clock.runFor(2600);
    const lateRev = (await late.reply).rev;
    assert.equal(lateRev, first.rev + 1);
    await page.click('#rStop');
    await page.click('#askYes');
    await shownToast(page, OFF);
    await page.click('#rOn');
    await shownToast(page, ON);
    const second = await eventually(async () => {
      const l = (await held(s)).settings.remote;
      return l && l.id !== first.id && l.rev >= 1 ? l : null;
    }, 'the new link with its first revision');
    assert.ok(second.rev < lateRev, `${second.rev} < ${lateRev}`);
    await deliver(page, late);
    // Had the new link taken the old board's revision, the phone's next
    // change (one past it) would look old and never arrive.
    const phoneRev = await phoneWrites(second, phoneChange);
    assert.equal(phoneRev, lateRev);
    await hideToast(page);
    await page.click('#rSync');
    await shownToast(page, APPLIED);
    await eventually(
      async () => (await held(s)).settings.remote.rev === phoneRev,
      'the phone change kept',
    );

    // A push whose reply comes after a pull took a newer phone change: the
    // older revision is not taken, so the change is not applied twice.
    const older = await holdNextPut(page);
    await name.fill('שחרית ותיקין');
    await stored(s, page);
    await page.clock.runFor(2600);
    const olderRev = (await older.reply).rev;
    const newest = await phoneWrites(second, (data) => {
      data.rows.shab[0].v = '08:45';
    });
    assert.ok(newest > olderRev);
    await hideToast(page);
    await page.click('#rSync');
    await shownToast(page, APPLIED);
    await eventually(async () => (await held(s)).settings.remote.rev === newest, 'rev taken');
    await deliver(page, older);
    await hideToast(page);
    await page.click('#rSync');
    await shownToast(page, NONE);
    const doc = await held(s);
    assert.deepEqual(doc.settings.remote, { ...second, rev: newest });
    assert.equal(doc.rows.shab[0].v, '08:45');
    assert.equal(doc.rows.shab[0].n, 'שחרית ותיקין');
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
