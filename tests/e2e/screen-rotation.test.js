// What moves on the screen: the announcements with the Shabbat item, the
// fallback item and their rotation; pictures and PDF pages on their own
// timers; the running line, from left to right.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { session, board, slideItems, shot } = require('./screen-lib');

let s;
test.before(async () => { s = await session(); });
test.after(async () => { await s.close(); });

const shownIndex = (items) => items.findIndex((i) => i.on);
const dots = (page) => page.$$eval('#sMid .s-dots i', (d) => d.map((x) => x.classList.contains('on')));
const mazal = { k: 'mazal', title: 'מזל טוב', text: 'למשפחת כהן\nלהולדת הבן', sub: 'הברית ביום רביעי' };

test('on Friday and Shabbat the Shabbat item comes first', async () => {
  const cases = [
    {
      name: 'Friday, with Rabbeinu Tam', at: '2025-06-20T12:00:00+03:00', settings: {}, slides: [mazal],
      want: [
        { sign: '🕯️', kind: 'שבת שלום', title: 'פרשת שלח', text: 'הדלקת נרות 19:07   ·   צאת השבת 20:31   ·   ר״ת 21:00', sub: 'מברכים חודש תמוז', on: true },
        { sign: '🎉', kind: 'מזל טוב', title: 'מזל טוב', text: 'למשפחת כהן\nלהולדת הבן', sub: 'הברית ביום רביעי', on: false },
      ],
    },
    {
      name: 'Shabbat without announcements or Rabbeinu Tam', at: '2025-06-21T12:00:00+03:00', settings: { rt: false }, slides: [],
      want: [{ sign: '🕯️', kind: 'שבת שלום', title: 'פרשת שלח', text: 'הדלקת נרות 19:07   ·   צאת השבת 20:31', sub: 'מברכים חודש תמוז', on: true }],
    },
    {
      name: 'a festival Shabbat', at: '2025-10-11T12:00:00+03:00', settings: {}, slides: [],
      want: [{ sign: '🕯️', kind: 'שבת שלום', title: 'שבת חול המועד סוכות', text: 'הדלקת נרות 17:32   ·   צאת השבת 18:48   ·   ר״ת 19:24', sub: '', on: true }],
    },
    {
      name: 'a weekday without live announcements: the fallback alone', at: '2025-06-18T12:00:00+03:00',
      settings: { shul: 'בית הכנסת אהבת ציון' }, slides: [{ title: 'כבוי', on: false }, { title: '', text: '' }],
      want: [{ sign: '✡️', kind: '', title: 'בית הכנסת אהבת ציון', text: 'כ״ב בסיוון תשפ״ה', sub: '', on: true }],
    },
  ];
  for (const c of cases) {
    await s.save(board({ settings: c.settings, slides: c.slides }));
    const { page, context } = await s.open({ at: c.at });
    try {
      assert.deepEqual(await slideItems(page), c.want, c.name);
      assert.equal((await dots(page)).length, c.want.length > 1 ? c.want.length : 0, c.name);
      // The text's line breaks are kept.
      if (c.slides.includes(mazal)) assert.equal(await page.$eval('#sMid .s-item:nth-child(2) .s-text', (p) => p.getClientRects().length > 0 && p.offsetHeight > 1.5 * parseFloat(getComputedStyle(p).lineHeight)), true);
    } finally {
      await context.close();
    }
  }
});

test('announcements rotate every secs; one that starts at its minute joins, the index kept', async () => {
  await s.save(board({
    settings: { secs: 30 },
    slides: [{ title: 'א' }, { title: 'ב', t1: '18:00' }, { title: 'ג' }, { title: 'ד', t2: '17:00' }],
  }));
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
    const fades = await page.$$eval('#sMid .s-item', (it) => it.map((e) => {
      const run = e.getAnimations()[0];
      const end = run && run.effect.getKeyframes().find((k) => k.computedOffset > 0);
      return end ? { to: Number(end.opacity), ms: Math.round(end.computedOffset * run.effect.getTiming().duration) } : null;
    }));
    assert.deepEqual(fades, [{ to: 0, ms: 1000 }, { to: 1, ms: 1000 }, null]);
    assert.equal(shownIndex(await slideItems(page)), 1);
  } finally {
    await context.close();
  }
});

test('pictures and PDF pages rotate by their own seconds', async () => {
  const one = await s.upload('image/png', await s.picture('תמונה 1'));
  const two = await s.upload('image/png', await s.picture('תמונה 2', { from: '#6b1530' }));
  const page3 = await s.upload('application/pdf', await s.pdf('לוח שיעורים'));
  const layout = { r: 'pray', c: 'slides', l: 'media' };
  await s.save(board({
    settings: { layout, mediaSecs: 6 },
    media: [{ file: one, name: 'אחת', secs: 4 }, { file: page3, name: 'דף' }, { file: two, name: 'שתיים', secs: 9 }],
  }));
  const { page, context } = await s.open({ at: '2025-06-18T12:00:00+03:00' });
  try {
    const current = () => page.$$eval('#sMed .s-pic', (p) => p.findIndex((e) => e.classList.contains('on')));
    assert.deepEqual(await page.$$eval('#sMed .s-pic', (p) => p.map((e) => e.firstChild.getAttribute('src'))), [
      `/media/${one}`, `/media/${page3}#toolbar=0&navpanes=0&scrollbar=0&view=Fit`, `/media/${two}`]);
    assert.equal(await page.$eval('#sMed iframe', (f) => getComputedStyle(f).backgroundColor), 'rgb(255, 255, 255)');
    const steps = [[3900, 0], [200, 1], [5800, 1], [200, 2], [8800, 2], [200, 0]];
    for (const [ms, want] of steps) {
      await page.clock.runFor(ms);
      assert.equal(await current(), want, `after ${ms} ms`);
    }
    await page.waitForFunction(() => Array.from(document.querySelectorAll('#sMed img')).every((i) => i.complete && i.naturalWidth > 0));
    await page.clock.runFor(4100);
    assert.equal(await current(), 1);
    // The list shrinks under the entry shown: the index is taken modulo
    // the new count and its timer starts again.
    await page.clock.runFor(6000);
    assert.equal(await current(), 2);
    await s.save(board({ settings: { layout, mediaSecs: 6 }, media: [{ file: one, secs: 4 }, { file: two, secs: 9 }] }));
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

test('the running line moves from left to right and starts over', async () => {
  const text = 'שיעור דף יומי בכל ערב אחרי תפילת ערבית';
  await s.save(board({ settings: { ticker: `  ${text}  `, tickSpeed: 200 } }));
  // The motion runs on the browser's own animation clock: real time here.
  // 200 px/s for 900 px of height, so 400 px/s in a window 1800 high.
  const { page, context } = await s.open({ width: 1000, height: 1800 });
  try {
    const line = () => page.evaluate(() => {
      const t = document.getElementById('sTkT');
      const bar = document.getElementById('sTk');
      return { x: new DOMMatrix(getComputedStyle(t).transform).m41, w: t.offsetWidth, bar: bar.clientWidth, text: t.textContent };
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
    assert.ok(xs[drop - 1] > a.bar - 150 && xs[drop] < -a.w + 150, `${xs[drop - 1]} -> ${xs[drop]}`);
    // A new text starts over from the left.
    await s.save(board({ settings: { ticker: 'הודעה חדשה', tickSpeed: 200 } }));
    await page.evaluate(() => window.__refresh());
    const c = await line();
    assert.equal(c.text, 'הודעה חדשה');
    assert.ok(c.x < -c.w + 100, JSON.stringify(c));
    // The page's own thread does nothing per frame: the browser animates.
    assert.equal(await page.evaluate(() => document.getAnimations().filter((x) => x.effect && x.effect.target && x.effect.target.id === 'sTkT' && x.playState === 'running').length), 1);
    // An empty running line leaves an empty band of the same height.
    const height = await page.$eval('#sTk', (e) => e.offsetHeight);
    await s.save(board({ settings: { ticker: '   ' } }));
    await page.evaluate(() => window.__refresh());
    assert.deepEqual(await page.$eval('#sTk', (e) => [e.offsetHeight, getComputedStyle(e).visibility]), [height, 'hidden']);
    assert.equal(await page.evaluate(() => document.getAnimations().filter((x) => x.effect && x.effect.target && x.effect.target.id === 'sTkT' && x.playState === 'running').length), 0);
    await shot(page, 'screen-empty-ticker-1000x1800');
  } finally {
    await context.close();
  }
});
