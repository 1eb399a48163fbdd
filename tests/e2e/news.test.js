// The update check and the maker's announcements end to end: the program's
// test build against the real maker's site on loopback, its content folder
// changed by the test, driven in chromium on held page clocks. A newer
// version gives the quiet toast 1.5 s after the state arrives and the loud
// check in the about dialog; announcements show one at a time, and one
// that is closed stays closed, after a restart too; the site fetches both
// files once per half hour; offline, the checks say so and show nothing.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { makerSite, siteSession } = require('./site-lib');
const { shot } = require('./screen-lib');
const { openEditor, toast, hideToast, eventually } = require('./editor-lib');

const NEWER_TOAST = 'יש גרסה חדשה של התוכנה (1.3.0). העבודות השמורות יישארו.';
const NOTES = 'גרסה עם עדכון מהטלפון';
const OFFLINE = 'לא הצלחנו לבדוק עכשיו. אולי אין חיבור לאינטרנט.';
const DOWNLOAD = 'https://pardelo.org/#download';

const version = (v) => ({ version: v, url: DOWNLOAD, notes: NOTES });
const TWO_ADS = {
  ads: [
    {
      id: 'spring',
      title: '<b>חשוב</b> & כדאי',
      body: 'פותחים <i>עדכון מרחוק</i> בעורך',
      link: 'https://pardelo.org/#remote',
    },
    { id: 'summer', text: 'לוח חדש לקיץ' },
  ],
};

let dir;
let site;
let s;
test.before(async () => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'melvora-news-'));
  site = await makerSite(dir, {
    content: { 'version.json': version('1.3.0'), 'ads.json': TWO_ADS },
  });
  s = await siteSession(site);
});
test.after(async () => {
  if (s) await s.close();
  if (site) await site.stop();
  fs.rmSync(dir, { recursive: true, force: true });
});

// The news bar as shown: its text, its buttons, and whether it shows.
function bar(page) {
  return page.evaluate(() => {
    const el = document.getElementById('news');
    return {
      shown: !el.hidden,
      text: el.querySelector('p')?.textContent ?? '',
      bold: el.querySelector('p b')?.textContent ?? '',
      buttons: [...el.querySelectorAll('button')].map((b) => [
        b.textContent,
        b.getAttribute('aria-label') || '',
      ]),
    };
  });
}

// The site's access log lines for one of the program's files.
function asked(name) {
  return site
    .log()
    .split('\n')
    .filter((l) => l.includes(` GET /apps/drovane/${name} `)).length;
}

async function logged(n) {
  await eventually(() => asked('ads.json') >= n, `${n} fetches in the site's log`);
  await new Promise((r) => setTimeout(r, 1200));
}

// A fresh program (a fresh half-hour cache) with the editor open; the quiet
// check is let go.
async function editorAfterCheck() {
  await s.restart();
  const o = await openEditor(s);
  await o.page.clock.runFor(1600);
  return o;
}

test('a newer version: the quiet toast 1.5 s after the state, and the loud check', async () => {
  const { page, context, errors } = await openEditor(s);
  try {
    await page.clock.runFor(1400);
    await new Promise((r) => setTimeout(r, 300));
    assert.equal(await toast(page), null);
    await page.clock.runFor(150);
    await eventually(async () => (await toast(page))?.text === NEWER_TOAST, 'the toast');
    assert.deepEqual((await toast(page)).buttons, ['⬇ להורדה']);
    // A toast with a button stays 12 seconds.
    await page.clock.runFor(11000);
    assert.notEqual(await toast(page), null);
    const before = s.h.records().length;
    await page.click('#toastBtns button');
    const recs = await s.h.settled(before + 1);
    assert.equal(recs.at(-1).args.at(-1), DOWNLOAD);

    // The header's button opens the about dialog and checks aloud.
    const first = await page.evaluate(() => {
      document.getElementById('updTop').click();
      return document.getElementById('updText').textContent;
    });
    assert.equal(first, 'בודקים...');
    assert.equal(await page.isVisible('#about'), true);
    assert.equal(await page.isVisible('#aboutX'), true);
    await eventually(
      async () => (await page.textContent('#updText')).startsWith('יש גרסה חדשה: '),
      'the result',
    );
    assert.equal(
      await page.evaluate(() => document.getElementById('updText').firstChild.textContent),
      `יש גרסה חדשה: 1.3.0. ${NOTES}`,
    );
    assert.deepEqual(await page.$$eval('#updText button', (bs) => bs.map((b) => b.textContent)), [
      '⬇ להורדת הגרסה החדשה',
    ]);
    await shot(page, 'news-update-check');
    await page.click('#updText button');
    const after = await s.h.settled(before + 2);
    assert.equal(after.at(-1).args.at(-1), DOWNLOAD);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('announcements show in turn; a closed one stays closed, after a restart too', async () => {
  const { page, context } = await editorAfterCheck();
  try {
    await eventually(async () => (await toast(page))?.text === NEWER_TOAST, 'the toast');
    await hideToast(page);
    await eventually(async () => (await bar(page)).shown, 'the bar');
    // Markup characters show as typed; a link without a label gets "לפרטים".
    assert.deepEqual(await bar(page), {
      shown: true,
      text: '<b>חשוב</b> & כדאי פותחים <i>עדכון מרחוק</i> בעורך',
      bold: '<b>חשוב</b> & כדאי',
      buttons: [
        ['לפרטים', ''],
        ['×', 'סגירת ההודעה'],
      ],
    });
    await shot(page, 'news-bar');
    const before = s.h.records().length;
    await page.click('#news .btn');
    assert.equal((await s.h.settled(before + 1)).at(-1).args.at(-1), 'https://pardelo.org/#remote');

    await page.click('#news .x');
    // The next one, without a link: no button but the close one.
    assert.deepEqual(await bar(page), {
      shown: true,
      text: 'לוח חדש לקיץ',
      bold: '',
      buttons: [['×', 'סגירת ההודעה']],
    });
    // The service leaves the closed one out at once, from its cache.
    await eventually(async () => {
      const news = JSON.parse((await s.app.api('/api/news')).body);
      return news.ads.map((a) => a.id).join() === 'summer';
    }, 'spring left out');
    await page.click('#news .x');
    assert.equal((await bar(page)).shown, false);
    const prefs = JSON.parse(
      fs.readFileSync(path.join(s.h.home, '.config', 'Pardelo', 'prefs.json'), 'utf8'),
    );
    assert.deepEqual(prefs.seen, { spring: true, summer: true });
  } finally {
    await context.close();
  }
  const again = await editorAfterCheck();
  try {
    await new Promise((r) => setTimeout(r, 500));
    assert.equal((await bar(again.page)).shown, false);
    const news = JSON.parse((await s.app.api('/api/news')).body);
    assert.deepEqual(news.ads, []);
  } finally {
    await again.context.close();
  }
});

test('both files are fetched once per half hour, however often the page asks', async () => {
  const { page, context } = await editorAfterCheck();
  try {
    await logged(1);
    const pair = [asked('version.json'), asked('ads.json')];
    for (let i = 0; i < 5; i++) {
      const r = await s.app.api('/api/news');
      assert.equal(r.status, 200);
    }
    await page.click('#aboutBtn');
    await page.click('#updBtn');
    await eventually(
      async () => (await page.textContent('#updText')).startsWith('יש גרסה'),
      'result',
    );
    await new Promise((r) => setTimeout(r, 1200));
    assert.deepEqual([asked('version.json'), asked('ads.json')], pair);
  } finally {
    await context.close();
  }
});

test('no newer version: the loud check says so and offers nothing', async () => {
  await site.change('version.json', version('1.2.1'));
  const { page, context } = await editorAfterCheck();
  try {
    await new Promise((r) => setTimeout(r, 300));
    assert.equal(await toast(page), null);
    await page.click('#aboutBtn');
    await page.click('#updBtn');
    await eventually(
      async () => (await page.textContent('#updText')) === 'יש לכם את הגרסה החדשה ביותר.',
      'up to date',
    );
    assert.equal(await page.locator('#updText button').count(), 0);
  } finally {
    await context.close();
    await site.change('version.json', version('1.3.0'));
  }
});

test('offline: nothing shows by itself, the loud check says so, and the answer is kept', async () => {
  await site.stop();
  try {
    const { page, context } = await editorAfterCheck();
    try {
      await new Promise((r) => setTimeout(r, 300));
      assert.equal(await toast(page), null);
      assert.equal((await bar(page)).shown, false);
      await page.click('#aboutBtn');
      await page.click('#updBtn');
      await eventually(async () => (await page.textContent('#updText')) === OFFLINE, 'offline');
      assert.deepEqual(JSON.parse((await s.app.api('/api/news')).body), {
        latest: '',
        url: '',
        newer: false,
        ads: [],
        error: true,
      });
    } finally {
      await context.close();
    }
  } finally {
    await site.start();
  }
  // Within the half hour the failed answer stands, the site back or not.
  const r = JSON.parse((await s.app.api('/api/news')).body);
  assert.equal(r.error, true);
});

test('the program gone: the loud check says it could not check', async () => {
  const { page, context } = await openEditor(s);
  try {
    await page.click('#aboutBtn');
    await s.app.stop();
    await page.click('#updBtn');
    await eventually(
      async () => (await page.textContent('#updText')) === 'לא הצלחנו לבדוק עכשיו.',
      'the service gone',
    );
  } finally {
    await context.close();
    await s.restart();
  }
});
