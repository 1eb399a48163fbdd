// The screen's night and quiet on the real program, the page clock held: the
// board dims at the night's start and comes back at its end, across midnight
// and by the evening's weekday; from a prayer's time, for the set minutes,
// the announcements, the pictures and the running line stop and the prayers
// zone shows alone, and everything comes back after; the settings dialog
// stores both, and the preview follows. Screenshots of a dimmed and of a
// quiet board.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { session, board, slideItems, shot, sectionsDrawn } = require('./screen-lib');
const { until } = require('./lib');

let s;
// A page of its own that reads the pixels of screenshots.
let probe;
test.before(async () => {
  s = await session();
  probe = await s.browser.newPage();
});
test.after(async () => {
  await s.close();
});

// Moves the held clock forward to `at` and lets the next tick draw.
async function jump(page, at) {
  await page.clock.pauseAt(new Date(at));
  await page.clock.runFor(1100);
}

// How light a part of the page looks in a screenshot: the mean luminance
// of its pixels and that of its brightest ones (the 98th centile), 0 to 1.
async function light(page, sel) {
  const png = await page.screenshot({ clip: await page.locator(sel).boundingBox() });
  return probe.evaluate(
    async (src) => {
      const img = new Image();
      img.src = src;
      await img.decode();
      const canvas = document.createElement('canvas');
      canvas.width = img.width;
      canvas.height = img.height;
      const g = canvas.getContext('2d');
      g.drawImage(img, 0, 0);
      const px = g.getImageData(0, 0, img.width, img.height).data;
      const lum = [];
      for (let i = 0; i < px.length; i += 4)
        lum.push((0.2126 * px[i] + 0.7152 * px[i + 1] + 0.0722 * px[i + 2]) / 255);
      lum.sort((a, b) => a - b);
      return {
        mean: lum.reduce((a, b) => a + b, 0) / lum.length,
        peak: lum[Math.floor(lum.length * 0.98)],
      };
    },
    `data:image/png;base64,${png.toString('base64')}`,
  );
}

const dimmed = (page) => page.$eval('#screen', (e) => e.classList.contains('s-night'));

// What the quiet changes: which zones are displayed, whether the running
// line runs and is seen, and the announcement and picture shown.
const state = (page) =>
  page.evaluate(() => {
    const shown = (id) => {
      const el = document.getElementById(id);
      return !el.hidden && getComputedStyle(el).display !== 'none';
    };
    const index = (sel) =>
      Array.from(document.querySelectorAll(sel)).findIndex((e) => e.classList.contains('on'));
    const runs = document
      .getAnimations()
      .filter((a) => a.effect && a.effect.target && a.effect.target.id === 'sTkT')
      .filter((a) => a.playState === 'running').length;
    return {
      zones: ['pPray', 'sMid', 'pZ', 'pMed'].filter(shown),
      list: shown('sPray'),
      ticker: runs,
      band: getComputedStyle(document.getElementById('sTk')).visibility,
      slide: index('#sMid .s-item'),
      picture: index('#sMed .s-pic'),
    };
  });

const TICKER = 'נא לכבות טלפונים ניידים · שיעור דף יומי בכל ערב אחרי ערבית';

test('the board dims at the night of its weekday and comes back at its end', async () => {
  await s.save(
    board({
      settings: {
        night: { on: true, t1: '23:00', t2: '05:30', days: '4' },
        ticker: TICKER,
        shul: 'בית הכנסת "אהל יצחק"',
      },
      slides: [{ k: 'shiur', title: 'שיעור בגמרא', text: 'מסכת ברכות, כל יום אחרי שחרית' }],
    }),
  );
  // Thursday evening, two seconds before the night.
  const { page, context, errors } = await s.open({ at: '2025-06-19T22:59:58+03:00' });
  try {
    assert.equal(await dimmed(page), false);
    await page.evaluate(() => (window.notReloaded = true));
    const day = { mid: await light(page, '#sMid'), clock: await light(page, '#sClock') };
    await page.clock.runFor(2100);
    assert.equal(await page.textContent('#sClock span'), '23:00');
    assert.equal(await dimmed(page), true, 'at 23:00 on Thursday');
    const night = { mid: await light(page, '#sMid'), clock: await light(page, '#sClock') };
    // The board goes dark; the clock's figures stay bright enough to read.
    assert.ok(night.mid.mean < day.mid.mean * 0.3, JSON.stringify({ day, night }));
    assert.ok(night.mid.peak < 0.25, JSON.stringify(night));
    assert.ok(night.clock.peak > 0.6, JSON.stringify(night));
    assert.ok(night.clock.peak > 3 * night.mid.peak, JSON.stringify(night));
    // Past the top bar's time, and its fade, which runs on the real clock.
    await page.clock.runFor(3100);
    await page.waitForTimeout(500);
    await shot(page, 'night-dimmed-1920x1080');
    const moments = [
      ['2025-06-19T23:59:00+03:00', true, 'before midnight'],
      ['2025-06-20T00:00:00+03:00', true, "on Friday's first minute it is still Thursday's night"],
      ['2025-06-20T05:29:00+03:00', true, 'its last minute'],
      ['2025-06-20T05:30:00+03:00', false, 'its end'],
      ['2025-06-20T23:00:00+03:00', false, "Friday's evening is none of its nights"],
      ['2025-06-21T01:00:00+03:00', false, "nor the small hours of Friday's night"],
      ['2025-06-25T23:30:00+03:00', false, 'nor Wednesday'],
      ['2025-06-26T23:00:00+03:00', true, 'the next Thursday'],
      ['2025-06-27T05:30:00+03:00', false, 'its end'],
    ];
    for (const [at, want, what] of moments) {
      await jump(page, at);
      assert.equal(await dimmed(page), want, `${at}: ${what}`);
    }
    // Back to the everyday board, without a reload.
    const after = await light(page, '#sMid');
    assert.ok(after.mean > day.mid.mean * 0.8, JSON.stringify({ day, after }));
    assert.equal(await page.evaluate(() => window.notReloaded), true);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

// A Wednesday: שחרית at 06:30 and a late ערבית at 23:55; three
// announcements of 10 seconds, two pictures of 4, a running line, and five
// minutes of quiet (ten for the late prayer's board).
async function quietBoard(quiet) {
  const one = await s.upload('image/png', await s.picture('תמונה 1'));
  const two = await s.upload('image/png', await s.picture('תמונה 2', { from: '#6b1530' }));
  return board({
    settings: {
      quiet,
      secs: 10,
      layout: { r: 'pray', c: 'slides', l: 'media' },
      ticker: TICKER,
      shul: 'בית הכנסת "אהל יצחק"',
    },
    rows: {
      fri: [],
      shab: [],
      week: [
        { n: 'שחרית', v: '06:30', days: '012345' },
        { n: 'מנחה', v: '13:30', days: '01234' },
        { n: 'ערבית', v: '20:00', days: '01234' },
        { n: 'ערבית מאוחרת', v: '23:55', days: '3' },
      ],
    },
    slides: [
      { k: 'mazal', title: 'מזל טוב', text: 'למשפחת לוי להולדת הבת' },
      { k: 'shiur', title: 'שיעור בגמרא', text: 'מסכת ברכות, כל יום אחרי שחרית' },
      { k: 'msg', title: 'הודעה', text: 'נא לשמור על השקט' },
    ],
    media: [
      { file: one, secs: 4 },
      { file: two, secs: 4 },
    ],
  });
}

const EVERYDAY = {
  zones: ['pPray', 'sMid', 'pMed'],
  list: true,
  ticker: 1,
  band: 'visible',
};
const QUIET = { zones: ['pPray'], list: true, ticker: 0, band: 'hidden' };
const shape = ({ zones, list, ticker, band }) => ({ zones, list, ticker, band });

test('the quiet after a prayer stops what moves and shows the prayers alone', async () => {
  await s.save(await quietBoard(5));
  const { page, context, errors } = await s.open({ at: '2025-06-18T06:29:45+03:00' });
  try {
    assert.deepEqual(shape(await state(page)), EVERYDAY, 'before the prayer');
    // Both rotations run: the pictures step after 4 seconds, the
    // announcements after 10 (06:29:55).
    await page.clock.runFor(10100);
    let st = await state(page);
    assert.deepEqual([st.slide, st.picture], [1, 0]);
    // 06:30: שחרית begins and the board is quiet.
    await page.clock.runFor(5000);
    assert.equal(await page.textContent('#sClock span'), '06:30');
    st = await state(page);
    assert.deepEqual(shape(st), QUIET, 'at the prayer');
    const held = [st.slide, st.picture];
    // The prayers zone stands in the middle of the board.
    const pane = await page.$eval('#pPray', (e) => {
      const r = e.getBoundingClientRect();
      return { middle: (r.left + r.right) / 2, width: r.width };
    });
    assert.ok(Math.abs(pane.middle - 960) < 2, JSON.stringify(pane));
    assert.ok(pane.width > 1000 && pane.width < 1400, JSON.stringify(pane));
    await page.waitForTimeout(1100);
    await shot(page, 'night-quiet-1920x1080');
    // Nothing moves for five minutes, the loads every 20 seconds included.
    await page.clock.runFor(4 * 60000 + 50000);
    assert.equal(await page.textContent('#sClock span'), '06:34');
    st = await state(page);
    assert.deepEqual(shape(st), QUIET, 'the last minute of the quiet');
    assert.deepEqual([st.slide, st.picture], held, 'neither rotation stepped');
    // 06:35: the everyday board is back, and both rotations go on.
    await page.clock.runFor(10000);
    st = await state(page);
    assert.deepEqual(shape(st), EVERYDAY, 'after the quiet');
    assert.deepEqual([st.slide, st.picture], held, 'the items shown stay');
    await page.clock.runFor(4100);
    st = await state(page);
    assert.deepEqual([st.slide, st.picture], [held[0], (held[1] + 1) % 2], 'a picture step');
    await page.clock.runFor(6000);
    st = await state(page);
    assert.equal(st.slide, (held[0] + 1) % 3, 'an announcement step');
    assert.equal((await slideItems(page)).length, 3);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test("a late prayer's quiet runs past midnight", async () => {
  await s.save(await quietBoard(10));
  const { page, context, errors } = await s.open({ at: '2025-06-18T23:54:58+03:00' });
  try {
    assert.deepEqual(shape(await state(page)), EVERYDAY, 'before the late prayer');
    await page.clock.runFor(2100);
    assert.deepEqual(shape(await state(page)), QUIET, 'at 23:55');
    await jump(page, '2025-06-19T00:04:30+03:00');
    assert.equal(await page.textContent('#sHeb'), 'יום חמישי, כ״ג בסיוון תשפ״ה');
    assert.deepEqual(shape(await state(page)), QUIET, 'on Thursday, from the prayer of Wednesday');
    await page.clock.runFor(31000);
    assert.deepEqual(shape(await state(page)), EVERYDAY, 'at 00:05');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('a quiet board in portrait, its list shown where the everyday board hides it', async () => {
  const doc = await quietBoard(20);
  doc.settings.showPray = false;
  // Too long for its zone at full size: drawn while the quiet hides the
  // zone, it is fitted once the zone shows again.
  doc.slides = [{ title: 'הודעה לקהל', text: 'נא לשמור על השקט בזמן התפילה. '.repeat(13) }];
  await s.save(doc);
  const { page, context, errors } = await s.open({
    at: '2025-06-18T06:31:00+03:00',
    width: 1080,
    height: 1920,
  });
  try {
    assert.deepEqual(shape(await state(page)), QUIET);
    const rows = await page.$$eval('#sPray li .s-n', (n) => n.map((e) => e.firstChild.textContent));
    assert.deepEqual(rows, ['שחרית', 'מנחה', 'ערבית', 'ערבית מאוחרת']);
    const pane = await page.$eval('#pPray', (e) => e.getBoundingClientRect().width);
    assert.ok(pane > 1000, String(pane));
    await page.waitForTimeout(1100);
    await shot(page, 'night-quiet-1080x1920');
    // After the quiet the list is hidden again, as the settings say.
    await jump(page, '2025-06-18T06:50:00+03:00');
    assert.deepEqual(shape(await state(page)), { ...EVERYDAY, list: false });
    assert.deepEqual(
      await page.$eval('#sMid .s-item.on', (e) => [
        e.scrollHeight <= e.clientHeight + 1,
        Number(e.style.getPropertyValue('--k')) < 1,
      ]),
      [true, true],
      'the announcement is shrunk to fit',
    );
    await page.waitForTimeout(1100);
    await shot(page, 'night-after-quiet-1080x1920');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

// The settings as stored.
async function stored() {
  return JSON.parse((await s.app.api('/api/state')).body).data.settings;
}

test('the settings dialog stores the night and the quiet; the preview dims', async () => {
  await s.app.api('/api/accept', { method: 'POST', body: '{}' });
  await s.save(board({ settings: { shul: 'בית הכנסת "אהל יצחק"' } }));
  // Thursday, 23:30, in the editor.
  const { page, context, errors } = await s.open({
    query: '',
    wait: null,
    at: '2025-06-19T23:30:00+03:00',
    width: 1600,
    height: 1000,
  });
  const dlg = (sel) => page.locator(`#setDlg ${sel}`);
  const chip = (d) => dlg(`#sNightSched [data-day="${d}"]`);
  const form = () =>
    page.evaluate(() => ({
      on: document.getElementById('sNight').checked,
      days: Array.from(document.querySelectorAll('#sNightSched [data-day]:checked'), (b) =>
        b.getAttribute('data-day'),
      ).join(''),
      t1: document.querySelector('#sNightSched [data-f="t1"]').value,
      t2: document.querySelector('#sNightSched [data-f="t2"]').value,
      quiet: document.getElementById('sQuiet').value,
      warn: document.getElementById('sNightWarn').hidden
        ? ''
        : document.getElementById('sNightWarn').textContent,
    }));
  const typeTime = async (f, keys) => {
    await dlg(`#sNightSched [data-f="${f}"]`).click();
    await page.keyboard.press('Control+A');
    await page.keyboard.type(keys);
    await page.keyboard.press('Tab');
  };
  // Saves the dialog and waits for the board to be stored.
  const saveAndWait = async (want) => {
    await dlg('#sSave').click();
    await page.clock.runFor(500);
    await until(async () => JSON.stringify(pick(await stored())) === JSON.stringify(want), 5000);
    assert.deepEqual(pick(await stored()), want);
  };
  const pick = (st) => ({ night: st.night, quiet: st.quiet });
  try {
    await sectionsDrawn(page);
    const preview = await until(() => page.frames().find((f) => f.url().includes('preview=1')));
    await preview.waitForFunction(() => document.getElementById('sClock').textContent !== '');
    const previewDimmed = () =>
      preview.evaluate(() => document.getElementById('screen').classList.contains('s-night'));
    assert.equal(await previewDimmed(), false);
    await page.click('#setBtn');
    // The group comes right after the display's.
    const groups = await page.$$eval('#setDlg h3.grp', (h) => h.map((e) => e.textContent));
    const at = groups.indexOf('📺 התצוגה');
    assert.deepEqual(groups.slice(at, at + 3), ['📺 התצוגה', '🌙 לילה ושקט', '🧩 פריסת המסך']);
    // A new board: no night, every night ticked, 23:00 to 05:30, no quiet.
    assert.deepEqual(await form(), {
      on: false,
      days: '0123456',
      t1: '23:00',
      t2: '05:30',
      quiet: '0',
      warn: '',
    });
    await dlg('#sNight').check();
    // Equal hours and no day ticked are said at once.
    await typeTime('t2', '2300');
    assert.equal((await form()).warn, 'שעת ההתחלה שווה לשעת הסיום: המסך לא יוחשך.');
    await typeTime('t2', '0600');
    assert.equal((await form()).t2, '06:00');
    for (const d of '0123456') await chip(d).uncheck();
    assert.equal((await form()).warn, 'לא נבחר אף יום: המסך יוחשך בכל לילה.');
    await chip('4').check();
    await typeTime('t1', '2215');
    await dlg('#sQuiet').fill('25');
    assert.deepEqual(await form(), {
      on: true,
      days: '4',
      t1: '22:15',
      t2: '06:00',
      quiet: '25',
      warn: '',
    });
    await dlg('#sQuiet').scrollIntoViewIfNeeded();
    await shot(page, 'night-settings-dialog');
    await saveAndWait({ night: { on: true, t1: '22:15', t2: '06:00', days: '4' }, quiet: 25 });
    // Thursday, 23:30, is in the night: the preview dims.
    assert.ok(await until(previewDimmed, 5000), 'the preview dims');
    // Opened again, the dialog shows what is stored; cancelling keeps it.
    await page.click('#setBtn');
    assert.equal((await form()).t1, '22:15');
    await dlg('#sNight').uncheck();
    await dlg('[data-close="setDlg"].btn').click();
    await page.click('#setBtn');
    assert.deepEqual(await form(), {
      on: true,
      days: '4',
      t1: '22:15',
      t2: '06:00',
      quiet: '25',
      warn: '',
    });
    // The quiet's field is cleaned as a number: clamped, an emptied one 0.
    const night = { on: true, t1: '22:15', t2: '06:00', days: '4' };
    for (const [typed, want] of [
      ['500', 120],
      ['', 0],
    ]) {
      await dlg('#sQuiet').fill(typed);
      await saveAndWait({ night, quiet: want });
      await page.click('#setBtn');
      assert.equal((await form()).quiet, String(want));
    }
    // Switched off, the night lets the preview light up again.
    await dlg('#sNight').uncheck();
    await saveAndWait({ night: { ...night, on: false }, quiet: 0 });
    assert.ok(await until(async () => !(await previewDimmed()), 5000), 'the preview lights up');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});
