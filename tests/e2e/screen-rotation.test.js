// What moves on the screen: the announcements with the Shabbat item, the
// fallback item and their rotation; pictures and PDF pages on their own
// timers; the running line, from left to right.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { session, board, slideItems, shot } = require('./screen-lib');
const { until } = require('./lib');

let s;
test.before(async () => {
  s = await session();
});
test.after(async () => {
  await s.close();
});

const shownIndex = (items) => items.findIndex((i) => i.on);
// The parts of the first item's text and small line, each as drawn apart.
const firstItemParts = (page) =>
  page.$eval('#sMid .s-item', (it) => ({
    times: Array.from(it.querySelectorAll('.s-text > span'), (x) => [x.textContent, x.className]),
    specials: Array.from(it.querySelectorAll('.s-sub > span'), (x) => x.textContent),
  }));
const dots = (page) =>
  page.$$eval('#sMid .s-dots i', (d) => d.map((x) => x.classList.contains('on')));
const mazal = {
  k: 'mazal',
  title: 'מזל טוב',
  text: 'למשפחת כהן\nלהולדת הבן',
  sub: 'הברית ביום רביעי',
};

test('on Friday and Shabbat the Shabbat item comes first', async () => {
  const cases = [
    {
      name: 'Friday, with Rabbeinu Tam',
      at: '2025-06-20T12:00:00+03:00',
      settings: {},
      slides: [mazal],
      want: [
        {
          sign: '🕯️',
          kind: 'שבת שלום',
          title: 'פרשת שלח',
          text: 'הדלקת נרות 19:07   ·   צאת השבת 20:31   ·   ר״ת 21:00',
          sub: 'מברכים חודש תמוז',
          on: true,
        },
        {
          sign: '🎉',
          kind: 'מזל טוב',
          title: 'מזל טוב',
          text: 'למשפחת כהן\nלהולדת הבן',
          sub: 'הברית ביום רביעי',
          on: false,
        },
      ],
      parts: {
        times: ['הדלקת נרות 19:07', 'צאת השבת 20:31', 'ר״ת 21:00'],
        specials: ['מברכים חודש תמוז'],
      },
    },
    {
      name: 'Shabbat without announcements or Rabbeinu Tam',
      at: '2025-06-21T12:00:00+03:00',
      settings: { rt: false },
      slides: [],
      want: [
        {
          sign: '🕯️',
          kind: 'שבת שלום',
          title: 'פרשת שלח',
          text: 'הדלקת נרות 19:07   ·   צאת השבת 20:31',
          sub: 'מברכים חודש תמוז',
          on: true,
        },
      ],
      parts: { times: ['הדלקת נרות 19:07', 'צאת השבת 20:31'], specials: ['מברכים חודש תמוז'] },
    },
    {
      name: 'a Shabbat of two special names',
      at: '2025-12-20T12:00:00+02:00',
      settings: { rt: false },
      slides: [],
      want: [
        {
          sign: '🕯️',
          kind: 'שבת שלום',
          title: 'פרשת מקץ',
          text: 'הדלקת נרות 15:58   ·   צאת השבת 17:19',
          sub: 'שבת חנוכה · ראש חודש',
          on: true,
        },
      ],
      parts: { times: ['הדלקת נרות 15:58', 'צאת השבת 17:19'], specials: ['שבת חנוכה', 'ראש חודש'] },
    },
    {
      name: 'a festival Shabbat',
      at: '2025-10-11T12:00:00+03:00',
      settings: {},
      slides: [],
      want: [
        {
          sign: '🕯️',
          kind: 'שבת שלום',
          title: 'שבת חול המועד סוכות',
          text: 'הדלקת נרות 17:32   ·   צאת השבת 18:48   ·   ר״ת 19:24',
          sub: '',
          on: true,
        },
      ],
      parts: { times: ['הדלקת נרות 17:32', 'צאת השבת 18:48', 'ר״ת 19:24'], specials: [] },
    },
    {
      name: 'a weekday without live announcements: the fallback alone',
      at: '2025-06-18T12:00:00+03:00',
      settings: { shul: 'בית הכנסת אהבת ציון' },
      slides: [
        { title: 'כבוי', on: false },
        { title: '', text: '' },
      ],
      want: [
        {
          sign: '✡️',
          kind: '',
          title: 'בית הכנסת אהבת ציון',
          text: 'כ״ב בסיוון תשפ״ה',
          sub: '',
          on: true,
        },
      ],
      parts: { times: [], specials: [] },
    },
  ];
  for (const c of cases) {
    await s.save(board({ settings: c.settings, slides: c.slides }));
    const { page, context } = await s.open({ at: c.at });
    try {
      assert.deepEqual(await slideItems(page), c.want, c.name);
      // The Shabbat item's times are parts of their own, each kept on one
      // line, and so are the special Shabbatot.
      const parts = await firstItemParts(page);
      assert.deepEqual(
        parts,
        { times: c.parts.times.map((t) => [t, 's-nb']), specials: c.parts.specials },
        c.name,
      );
      assert.equal((await dots(page)).length, c.want.length > 1 ? c.want.length : 0, c.name);
      // The text's line breaks are kept.
      if (c.slides.includes(mazal))
        assert.equal(
          await page.$eval(
            '#sMid .s-item:nth-child(2) .s-text',
            (p) =>
              p.getClientRects().length > 0 &&
              p.offsetHeight > 1.5 * parseFloat(getComputedStyle(p).lineHeight),
          ),
          true,
        );
    } finally {
      await context.close();
    }
  }
});

test('announcements rotate every secs; one that starts at its minute joins, the index kept', async () => {
  await s.save(
    board({
      settings: { secs: 30 },
      slides: [
        { title: 'א' },
        { title: 'ב', t1: '18:00' },
        { title: 'ג' },
        { title: 'ד', t2: '17:00' },
      ],
    }),
  );
  const { page, context } = await s.open({ at: '2025-06-18T17:59:20+03:00' });
  try {
    const titles = async () => (await slideItems(page)).map((i) => i.title);
    assert.deepEqual(await titles(), ['א', 'ג']);
    assert.equal(shownIndex(await slideItems(page)), 0);
    assert.deepEqual(await dots(page), [true, false]);
    await page.clock.runFor(29900);
    assert.equal(shownIndex(await slideItems(page)), 0);
    await page.clock.runFor(200);
    assert.equal(shownIndex(await slideItems(page)), 1);
    assert.deepEqual(await dots(page), [false, true]);
    // 18:00: ב joins; the index 1 now shows ב, the rotation goes on.
    await page.clock.runFor(10000);
    assert.deepEqual(await titles(), ['א', 'ב', 'ג']);
    const items = await slideItems(page);
    assert.equal(items[shownIndex(items)].title, 'ב');
    assert.deepEqual(await dots(page), [false, true, false]);
    await page.clock.runFor(20000);
    assert.equal(shownIndex(await slideItems(page)), 2);
    await page.clock.runFor(30000);
    assert.equal(shownIndex(await slideItems(page)), 0);
    // A redraw of the same items (the next minute, a reload) keeps the
    // elements, so a cross-fade is never cut.
    const el = await page.$('#sMid .s-item');
    await page.clock.runFor(20000);
    assert.equal(await el.evaluate((e) => e.isConnected), true);
    // Only the current item is visible: at a step it fades in over a second
    // while the one before fades out. The fades run on the browser's own
    // clock: after a real second the earlier ones are over.
    await page.waitForTimeout(1100);
    await page.clock.runFor(10000);
    const fades = await page.$$eval('#sMid .s-item', (it) =>
      it.map((e) => {
        const run = e.getAnimations()[0];
        const end = run && run.effect.getKeyframes().find((k) => k.computedOffset > 0);
        return end
          ? {
              to: Number(end.opacity),
              ms: Math.round(end.computedOffset * run.effect.getTiming().duration),
            }
          : null;
      }),
    );
    assert.deepEqual(fades, [{ to: 0, ms: 1000 }, { to: 1, ms: 1000 }, null]);
    assert.equal(shownIndex(await slideItems(page)), 1);
  } finally {
    await context.close();
  }
});

test('a change of one announcement draws that item anew; the fades of the others go on', async () => {
  const doc = (third) =>
    board({ settings: { secs: 30 }, slides: [{ title: 'א' }, { title: 'ב' }, { title: third }] });
  await s.save(doc('ג'));
  const { page, context } = await s.open({ at: '2025-06-18T12:00:05+03:00' });
  try {
    // The first step: ב fades in while א fades out, on the browser's own
    // clock; the page's clock stays, so nothing settles the fades.
    await page.clock.runFor(30000);
    const fades = () =>
      page.$$eval('#sMid .s-item', (it) => it.map((e) => e.getAnimations().length));
    assert.deepEqual(await fades(), [1, 1, 0]);
    const before = await page.$$('#sMid .s-item');
    await s.save(doc('ג אחר'));
    await page.evaluate(() => window.__refresh());
    assert.deepEqual(
      (await slideItems(page)).map((i) => [i.title, i.on]),
      [
        ['א', false],
        ['ב', true],
        ['ג אחר', false],
      ],
    );
    const kept = await Promise.all(before.map((el) => el.evaluate((e) => e.isConnected)));
    assert.deepEqual(kept, [true, true, false]);
    assert.deepEqual(await fades(), [1, 1, 0]);
  } finally {
    await context.close();
  }
});

test('pictures and PDF pages rotate by their own seconds', async () => {
  const one = await s.upload('image/png', await s.picture('תמונה 1'));
  const two = await s.upload('image/png', await s.picture('תמונה 2', { from: '#6b1530' }));
  const page3 = await s.upload('application/pdf', await s.pdf('לוח שיעורים'));
  const layout = { r: 'pray', c: 'slides', l: 'media' };
  await s.save(
    board({
      settings: { layout, mediaSecs: 6 },
      media: [
        { file: one, name: 'אחת', secs: 4 },
        { file: page3, name: 'דף' },
        { file: two, name: 'שתיים', secs: 9 },
      ],
    }),
  );
  const { page, context } = await s.open({ at: '2025-06-18T12:00:00+03:00' });
  try {
    const current = () =>
      page.$$eval('#sMed .s-pic', (p) => p.findIndex((e) => e.classList.contains('on')));
    // The page after the one shown gets its viewer once the service has
    // said its file is there.
    await page.waitForSelector('#sMed iframe', { state: 'attached' });
    assert.deepEqual(
      await page.$$eval('#sMed .s-pic', (p) => p.map((e) => e.firstChild.getAttribute('src'))),
      [
        `/media/${one}`,
        `/media/${page3}#toolbar=0&navpanes=0&scrollbar=0&view=Fit`,
        `/media/${two}`,
      ],
    );
    assert.equal(
      await page.$eval('#sMed iframe', (f) => getComputedStyle(f).backgroundColor),
      'rgb(255, 255, 255)',
    );
    const steps = [
      [3900, 0],
      [200, 1],
      [5800, 1],
      [200, 2],
      [8800, 2],
      [200, 0],
    ];
    for (const [ms, want] of steps) {
      await page.clock.runFor(ms);
      assert.equal(await current(), want, `after ${ms} ms`);
    }
    await page.waitForFunction(() =>
      Array.from(document.querySelectorAll('#sMed img')).every(
        (i) => i.complete && i.naturalWidth > 0,
      ),
    );
    await page.clock.runFor(4100);
    assert.equal(await current(), 1);
    // The list shrinks under the entry shown: the index is taken modulo
    // the new count and its timer starts again.
    await page.clock.runFor(6000);
    assert.equal(await current(), 2);
    await s.save(
      board({
        settings: { layout, mediaSecs: 6 },
        media: [
          { file: one, secs: 4 },
          { file: two, secs: 9 },
        ],
      }),
    );
    await page.evaluate(() => window.__refresh());
    assert.equal(await current(), 0);
    await page.clock.runFor(3900);
    assert.equal(await current(), 0);
    await page.clock.runFor(200);
    assert.equal(await current(), 1);
    // No live entry: the zone says so.
    await s.save(board({ settings: { layout }, media: [{ file: one, days: '6' }] }));
    await page.evaluate(() => window.__refresh());
    assert.equal(await page.textContent('#sMed'), '🖼️אין תמונות להצגה עכשיו');
  } finally {
    await context.close();
  }
});

test('only the PDF page shown and the one after it hold a viewer', async () => {
  const pages = [];
  for (const text of ['דף א', 'דף ב', 'דף ג'])
    pages.push(await s.upload('application/pdf', await s.pdf(text)));
  const pic = await s.upload('image/png', await s.picture('תמונה'));
  // Entries 0, 2 and 3 are PDF pages, 1 is a picture; 5 seconds each.
  const files = [pages[0], pic, pages[1], pages[2]];
  await s.save(
    board({
      settings: { layout: { r: 'pray', c: 'slides', l: 'media' } },
      media: files.map((file) => ({ file, secs: 5 })),
    }),
  );
  const { page, context, errors } = await s.open({ at: '2025-06-18T12:00:00+03:00' });
  try {
    // The entries that hold a viewer, each with the address it shows.
    const viewers = () =>
      page.$$eval('#sMed iframe', (frames) =>
        frames
          .map((f) => [Number(f.closest('.s-pic').dataset.i), f.getAttribute('src')])
          .sort((a, b) => a[0] - b[0]),
      );
    const want = (at) =>
      at.map((i) => [i, `/media/${files[i]}#toolbar=0&navpanes=0&scrollbar=0&view=Fit`]);
    // A viewer comes once the service has said its file is there.
    const expect = async (at, what) => {
      await until(async () => JSON.stringify(await viewers()) === JSON.stringify(want(at)), 3000);
      assert.deepEqual(await viewers(), want(at), what);
    };
    await expect([0], 'the first page is shown; a picture comes next');
    // Steps at 5, 10, 15 and 20 seconds; a fade-out takes 0.9 seconds.
    const moments = [
      [
        5000,
        [0, 2],
        'the picture is shown: the page after it gets its viewer, the page before fades out with its own',
      ],
      [6000, [2], 'the faded page has given up its viewer'],
      [10000, [2, 3], 'a page is shown and another comes next'],
      [
        15000,
        [0, 2, 3],
        'the last page is shown and the first comes next, while the one before fades out',
      ],
      [16000, [0, 3], 'the faded page has given up its viewer'],
      [20000, [0, 3], 'the first page is shown again while the last one fades out'],
      [21000, [0], 'only the page shown is left: a picture comes next'],
    ];
    let now = 0;
    for (const [at, shown, what] of moments) {
      await page.clock.runFor(at - now);
      now = at;
      await expect(shown, what);
    }
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('a logo, picture or PDF page whose file is missing shows nothing', async () => {
  const real = await s.upload('image/png', await s.picture('קיימת'));
  // Names of the store's form that were never stored.
  const png = 'a0a0a0a0a0a0a0a0a0a0.png';
  const pdf = 'b1b1b1b1b1b1b1b1b1b1.pdf';
  await s.save(
    board({
      settings: { layout: { r: 'pray', c: 'slides', l: 'media' }, logo: png, secs: 60 },
      media: [
        { file: png, secs: 5 },
        { file: pdf, secs: 5 },
        { file: real, secs: 5 },
      ],
    }),
  );
  const { page, context, errors } = await s.open({ at: '2025-06-18T12:00:00+03:00' });
  try {
    const displayed = (sel) =>
      page.$$eval(sel, (els) => els.map((e) => getComputedStyle(e).display !== 'none'));
    assert.ok(
      await until(async () => (await displayed('#sLogo'))[0] === false, 3000),
      'the logo is not displayed',
    );
    assert.ok(
      await until(
        async () => (await displayed(`#sMed img[src="/media/${png}"]`))[0] === false,
        3000,
      ),
      'the missing picture is not displayed',
    );
    // The page after the one shown asked for its file and got no viewer.
    await until(
      () =>
        page.evaluate(
          (name) => performance.getEntriesByType('resource').some((e) => e.name.endsWith(name)),
          pdf,
        ),
      3000,
    );
    assert.equal(await page.$$eval('#sMed iframe', (f) => f.length), 0);
    // The picture that is there still shows when its turn comes.
    await page.clock.runFor(10000);
    await page.waitForFunction((name) => {
      const img = document.querySelector(`#sMed .s-pic.on img[src="/media/${name}"]`);
      return (
        img && img.complete && img.naturalWidth > 0 && getComputedStyle(img).display !== 'none'
      );
    }, real);
    await page.clock.runFor(5000);
    await page.waitForTimeout(1100);
    await shot(page, 'screen-missing-files');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('the running line moves from left to right and starts over', async () => {
  const text = 'שיעור דף יומי בכל ערב אחרי תפילת ערבית';
  await s.save(board({ settings: { ticker: `  ${text}  `, tickSpeed: 200 } }));
  // The motion runs on the browser's own animation clock: real time here.
  // 200 px/s for 900 px of height, so 400 px/s in a window 1800 high.
  const { page, context } = await s.open({ width: 1000, height: 1800 });
  try {
    const line = () =>
      page.evaluate(() => {
        const t = document.getElementById('sTkT');
        const bar = document.getElementById('sTk');
        return {
          x: new DOMMatrix(getComputedStyle(t).transform).m41,
          w: t.offsetWidth,
          bar: bar.clientWidth,
          text: t.textContent,
        };
      });
    const a = await line();
    const t0 = Date.now();
    assert.equal(a.text, text);
    // It starts just outside the left edge.
    assert.ok(a.x < -a.w + 200 && a.x >= -a.w - 1, JSON.stringify(a));
    await page.waitForTimeout(1000);
    const b = await line();
    const speed = (b.x - a.x) / ((Date.now() - t0) / 1000);
    assert.ok(speed > 330 && speed < 440, `speed ${speed} px/s`);
    // Past the bar's right edge it starts again just outside the left one.
    const xs = [];
    const end = Date.now() + ((a.bar + a.w) / 400 + 1.5) * 1000;
    while (Date.now() < end) {
      xs.push((await line()).x);
      await page.waitForTimeout(100);
    }
    const drop = xs.findIndex((x, i) => i > 0 && x < xs[i - 1]);
    assert.ok(drop > 0, 'the line wrapped around');
    assert.ok(
      xs[drop - 1] > a.bar - 150 && xs[drop] < -a.w + 150,
      `${xs[drop - 1]} -> ${xs[drop]}`,
    );
    // A new text starts over from the left.
    await s.save(board({ settings: { ticker: 'הודעה חדשה', tickSpeed: 200 } }));
    await page.evaluate(() => window.__refresh());
    const c = await line();
    assert.equal(c.text, 'הודעה חדשה');
    assert.ok(c.x < -c.w + 100, JSON.stringify(c));
    // The page's own thread does nothing per frame: the browser animates.
    assert.equal(
      await page.evaluate(
        () =>
          document
            .getAnimations()
            .filter(
              (x) =>
                x.effect &&
                x.effect.target &&
                x.effect.target.id === 'sTkT' &&
                x.playState === 'running',
            ).length,
      ),
      1,
    );
    // An empty running line leaves an empty band of the same height.
    const height = await page.$eval('#sTk', (e) => e.offsetHeight);
    await s.save(board({ settings: { ticker: '   ' } }));
    await page.evaluate(() => window.__refresh());
    assert.deepEqual(
      await page.$eval('#sTk', (e) => [e.offsetHeight, getComputedStyle(e).visibility]),
      [height, 'hidden'],
    );
    assert.equal(
      await page.evaluate(
        () =>
          document
            .getAnimations()
            .filter(
              (x) =>
                x.effect &&
                x.effect.target &&
                x.effect.target.id === 'sTkT' &&
                x.playState === 'running',
            ).length,
      ),
      0,
    );
    await shot(page, 'screen-empty-ticker-1000x1800');
  } finally {
    await context.close();
  }
});
