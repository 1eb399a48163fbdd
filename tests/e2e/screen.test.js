// The screen display in the real program and chromium, with the browser's
// clock held by the test: the place's clock and dates, the reading-and-notes
// line, the lists marked past and next with their countdowns, another place's
// zone, the change at the place's midnight, reloads, and user texts that hold
// markup.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { session, board, listRows, slideItems, shownText } = require('./screen-lib');

let s;
test.before(async () => {
  s = await session();
});
test.after(async () => {
  await s.close();
});

// Moves the held clock forward to `at` and lets the next tick draw.
async function jump(page, at) {
  await page.clock.pauseAt(new Date(at));
  await page.clock.runFor(1100);
}

const clock = (page) =>
  page.$eval('#sClock', (c) => [c.firstChild.textContent, c.lastChild.textContent]);
const lineParts = (page) => page.$$eval('#sPar > span', (spans) => spans.map((x) => x.textContent));

// Makes the next call of ScreenZones.apply, a step of every redraw, throw.
function failNextRedraw() {
  const apply = ScreenZones.apply;
  ScreenZones.apply = function () {
    ScreenZones.apply = apply;
    throw new Error('a bad turn');
  };
}

// The same for the first redraw of all: run before the page's scripts, it
// catches the object as the page defines it.
function failFirstRedraw() {
  let zones;
  Object.defineProperty(window, 'ScreenZones', {
    configurable: true,
    get: () => zones,
    set: (value) => {
      zones = value;
      const apply = value.apply;
      value.apply = function () {
        value.apply = apply;
        throw new Error('a bad turn');
      };
    },
  });
}

test('header: the clock with seconds, the Hebrew and civil dates, the reading line and its parts', async () => {
  await s.save(board({ over: { '2025-11-01': 'לך לך · שבת אחים' } }));
  const { page, context, errors } = await s.open({ at: '2025-04-26T10:15:07+03:00' });
  try {
    assert.deepEqual(await clock(page), ['10:15', '07']);
    await page.clock.runFor(2100);
    assert.deepEqual(await clock(page), ['10:15', '09']);
    assert.equal(await page.textContent('#sName'), 'בית הכנסת');
    const cases = [
      // Shabbat: the special Shabbat after the notes, the omer count last.
      {
        at: '2025-04-26T10:16:00+03:00',
        heb: 'יום שבת, כ״ח בניסן תשפ״ה',
        greg: '26.4.25',
        par: ['פרשת שמיני', 'מברכים חודש אייר', 'ספירת העומר: 13'],
      },
      // A weekday: a note of the day, then the omer; specials only on Shabbat.
      {
        at: '2025-05-16T09:00:00+03:00',
        heb: 'יום שישי, י״ח באייר תשפ״ה',
        greg: '16.5.25',
        par: ['פרשת אמור', 'ל״ג בעומר', 'ספירת העומר: 33'],
      },
      {
        at: '2025-06-20T09:00:00+03:00',
        heb: 'יום שישי, כ״ד בסיוון תשפ״ה',
        greg: '20.6.25',
        par: ['פרשת שלח'],
      },
      // A festival's reading shows its name alone.
      {
        at: '2025-10-11T09:00:00+03:00',
        heb: 'יום שבת, י״ט בתשרי תשפ״ו',
        greg: '11.10.25',
        par: ['שבת חול המועד סוכות', 'חול המועד'],
      },
      // The user's name for the week's reading, from Sunday on; the middle
      // dot in it is part of the name, not a separator.
      {
        at: '2025-10-26T09:00:00+02:00',
        heb: 'יום ראשון, ד׳ בחשוון תשפ״ו',
        greg: '26.10.25',
        par: ['פרשת לך לך · שבת אחים'],
      },
      // Rosh Chodesh is both a note and a special Shabbat: said once.
      {
        at: '2025-12-20T09:00:00+02:00',
        heb: 'יום שבת, ל׳ בכסלו תשפ״ו',
        greg: '20.12.25',
        par: ['פרשת מקץ', 'ראש חודש', 'חנוכה', 'שבת חנוכה'],
      },
    ];
    for (const c of cases) {
      await jump(page, c.at);
      assert.deepEqual(
        {
          heb: await page.textContent('#sHeb'),
          greg: await page.textContent('#sGreg'),
          par: await page.textContent('#sPar'),
          parts: await lineParts(page),
        },
        { heb: c.heb, greg: c.greg, par: c.par.join(' · '), parts: c.par },
        c.at,
      );
    }
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('prayers: past, next and every form of the countdown', async () => {
  await s.save(board());
  // Friday 20 June 2025 in Jerusalem: שחרית 06:30, candles 19:07, מנחה 19:20.
  const { page, context } = await s.open({ at: '2025-06-20T06:00:00+03:00' });
  try {
    const row = (n, t, mark = '', cd = '') => ({ n, t, mark, cd });
    const cases = [
      {
        at: '06:29',
        rows: [
          row('שחרית', '06:30', 'next', 'בעוד 1 דק׳'),
          row('הדלקת נרות', '19:07'),
          row('מנחה וקבלת שבת', '19:20'),
        ],
      },
      {
        at: '17:06',
        rows: [
          row('שחרית', '06:30', 'past'),
          row('הדלקת נרות', '19:07', 'next'),
          row('מנחה וקבלת שבת', '19:20'),
        ],
      },
      {
        at: '17:08',
        rows: [
          row('שחרית', '06:30', 'past'),
          row('הדלקת נרות', '19:07', 'next', 'בעוד 1:59 שעות'),
          row('מנחה וקבלת שבת', '19:20'),
        ],
      },
      {
        at: '18:02',
        rows: [
          row('שחרית', '06:30', 'past'),
          row('הדלקת נרות', '19:07', 'next', 'בעוד 1:05 שעות'),
          row('מנחה וקבלת שבת', '19:20'),
        ],
      },
      {
        at: '18:08',
        rows: [
          row('שחרית', '06:30', 'past'),
          row('הדלקת נרות', '19:07', 'next', 'בעוד 59 דק׳'),
          row('מנחה וקבלת שבת', '19:20'),
        ],
      },
      {
        at: '18:22',
        rows: [
          row('שחרית', '06:30', 'past'),
          row('הדלקת נרות', '19:07', 'next', 'בעוד 45 דק׳'),
          row('מנחה וקבלת שבת', '19:20'),
        ],
      },
      {
        at: '19:07',
        rows: [
          row('שחרית', '06:30', 'past'),
          row('הדלקת נרות', '19:07', 'next', 'עכשיו'),
          row('מנחה וקבלת שבת', '19:20'),
        ],
      },
      {
        at: '19:08',
        rows: [
          row('שחרית', '06:30', 'past'),
          row('הדלקת נרות', '19:07', 'past'),
          row('מנחה וקבלת שבת', '19:20', 'next', 'בעוד 12 דק׳'),
        ],
      },
      {
        at: '19:21',
        rows: [
          row('שחרית', '06:30', 'past'),
          row('הדלקת נרות', '19:07', 'past'),
          row('מנחה וקבלת שבת', '19:20', 'past'),
        ],
      },
    ];
    for (const c of cases) {
      await jump(page, `2025-06-20T${c.at}:00+03:00`);
      assert.deepEqual(await listRows(page, 'sPray'), c.rows, c.at);
    }
    // The candle-lighting time is in the accent colour.
    assert.equal(
      await page.$eval('#sPray li:nth-child(2) .s-t', (b) => b.classList.contains('s-hl')),
      true,
    );
    // The halachic times are marked by the same rule.
    const z = await listRows(page, 'sZ');
    const zNames = z.map((r) => r.n);
    assert.deepEqual(zNames, [
      'עלות השחר',
      'זמן טלית ותפילין',
      'הנץ החמה',
      'סוף זמן ק״ש מג״א',
      'סוף זמן ק״ש גר״א',
      'סוף זמן תפילה גר״א',
      'חצות היום',
      'מנחה גדולה',
      'פלג המנחה',
      'שקיעה',
      'צאת הכוכבים',
    ]);
    const atMin = 19 * 60 + 21;
    const min = (t) => Number(t.slice(0, 2)) * 60 + Number(t.slice(3));
    const firstNext = z.findIndex((r) => min(r.t) >= atMin);
    z.forEach((r, i) =>
      assert.equal(r.mark, min(r.t) < atMin ? 'past' : i === firstNext ? 'next' : '', r.n),
    );
    assert.equal(z[firstNext].n, 'שקיעה');
    assert.equal(z[firstNext].cd, `בעוד ${min(z[firstNext].t) - atMin} דק׳`);
    assert.deepEqual(await page.$$eval('#sShab > div', (d) => d.map((x) => x.textContent)), [
      '🕯️ הדלקת נרות19:07',
      '✨ צאת השבת20:31',
    ]);
  } finally {
    await context.close();
  }
});

test('the prayers zone: its heading, an empty day, and lists turned off', async () => {
  const cases = [
    { name: 'standard heading', settings: {}, heading: '🙏 תפילות היום', list: true, box: true },
    {
      name: 'own heading',
      settings: { prayTitle: 'זמני בית הכנסת' },
      heading: 'זמני בית הכנסת',
      list: true,
      box: true,
    },
    {
      name: 'list off, box on',
      settings: { prayTitle: 'זמני בית הכנסת', showPray: false },
      heading: '🕯️ שבת',
      list: false,
      box: true,
    },
    {
      name: 'box off',
      settings: { showShab: false },
      heading: '🙏 תפילות היום',
      list: true,
      box: false,
    },
  ];
  for (const c of cases) {
    await s.save(board({ settings: c.settings, rows: { fri: [], shab: [], week: [] } }));
    const { page, context } = await s.open({ at: '2025-06-18T12:00:00+03:00' });
    try {
      assert.equal(await page.textContent('#sPrayH'), c.heading, c.name);
      assert.equal((await shownText(page, '#sPray')) !== null, c.list, c.name);
      assert.equal((await shownText(page, '#sShab')) !== null, c.box, c.name);
      if (c.list)
        assert.deepEqual(await listRows(page, 'sPray'), [
          { n: 'אין תפילות להיום', cd: '', t: '', mark: 'past' },
        ]);
    } finally {
      await context.close();
    }
  }
});

test('times that do not exist are left out, and the Shabbat box shows a dash', async () => {
  await s.save(
    board({
      settings: {
        city: 'custom',
        cname: 'צפון',
        lat: 66,
        lon: 33,
        tz: 'Europe/Moscow',
        israel: false,
      },
    }),
  );
  const { page, context } = await s.open({ at: '2025-06-20T12:00:00+03:00' });
  try {
    assert.deepEqual(
      (await listRows(page, 'sZ')).map((r) => [r.n, r.t]),
      [['חצות היום', '12:50']],
    );
    assert.deepEqual(await page.$$eval('#sShab b', (b) => b.map((x) => x.textContent)), ['—', '—']);
    assert.deepEqual(
      (await listRows(page, 'sPray')).map((r) => r.n),
      ['שחרית'],
    );
    const shab = (await slideItems(page))[0];
    assert.equal(shab.text, 'הדלקת נרות —   ·   צאת השבת —   ·   ר״ת —');
  } finally {
    await context.close();
  }
});

test("a London board on a computer in Israel keeps London's clock, date and marks", async () => {
  await s.save(board({ settings: { city: 'london' } }));
  // 01:30 on Shabbat in Jerusalem is 23:30 on Friday in London.
  const { page, context } = await s.open({ at: '2025-06-21T01:30:00+03:00', tz: 'Asia/Jerusalem' });
  try {
    assert.deepEqual(await clock(page), ['23:30', '00']);
    assert.equal(await page.textContent('#sHeb'), 'יום שישי, כ״ד בסיוון תשפ״ה');
    assert.equal(await page.textContent('#sGreg'), '20.6.25');
    // Friday in London: candles 20:41, מנחה 20:55, all past at 23:30.
    assert.deepEqual(
      (await listRows(page, 'sPray')).map((r) => [r.n, r.t, r.mark]),
      [
        ['שחרית', '06:30', 'past'],
        ['הדלקת נרות', '20:41', 'past'],
        ['מנחה וקבלת שבת', '20:55', 'past'],
      ],
    );
  } finally {
    await context.close();
  }
  // 22:30 in Jerusalem is 20:30 in London: candle lighting is next.
  const o = await s.open({ at: '2025-06-20T22:30:00+03:00', tz: 'Asia/Jerusalem' });
  try {
    assert.deepEqual(await clock(o.page), ['20:30', '00']);
    const rows = await listRows(o.page, 'sPray');
    assert.deepEqual(rows[1], { n: 'הדלקת נרות', t: '20:41', mark: 'next', cd: 'בעוד 11 דק׳' });
  } finally {
    await o.context.close();
  }
});

test("at the place's midnight the day changes within a second", async () => {
  await s.save(board({ settings: { city: 'brooklyn' } }));
  // Motzaei Shabbat in New York, on a computer in Israel (07:00 on Sunday).
  const { page, context } = await s.open({ at: '2025-06-21T23:59:58-04:00', tz: 'Asia/Jerusalem' });
  try {
    assert.equal(await page.textContent('#sHeb'), 'יום שבת, כ״ה בסיוון תשפ״ה');
    assert.equal(await page.textContent('#sPar'), 'פרשת שלח · מברכים חודש תמוז');
    assert.deepEqual(
      (await listRows(page, 'sPray')).map((r) => r.n),
      ['שחרית', 'מנחה', 'ערבית מוצאי שבת'],
    );
    assert.deepEqual(
      (await slideItems(page)).map((i) => i.kind),
      ['שבת שלום'],
    );
    await page.clock.runFor(1000);
    assert.equal(await page.textContent('#sHeb'), 'יום שבת, כ״ה בסיוון תשפ״ה');
    // 00:00:00 passes; the tick after it draws the new day.
    await page.clock.runFor(1020);
    assert.deepEqual(await clock(page), ['00:00', '00']);
    assert.equal(await page.textContent('#sHeb'), 'יום ראשון, כ״ו בסיוון תשפ״ה');
    assert.equal(await page.textContent('#sGreg'), '22.6.25');
    assert.equal(await page.textContent('#sPar'), 'פרשת קרח');
    // Weekday rows now; מנחה (sunset 20:31 less 15) comes after ערבית 20:00.
    assert.deepEqual(
      (await listRows(page, 'sPray')).map((r) => [r.n, r.mark]),
      [
        ['שחרית', 'next'],
        ['ערבית', ''],
        ['מנחה', ''],
      ],
    );
    assert.deepEqual(
      (await slideItems(page)).map((i) => [i.sign, i.kind, i.title, i.text]),
      [['✡️', '', 'בית הכנסת', 'כ״ו בסיוון תשפ״ה']],
    );
  } finally {
    await context.close();
  }
});

test('a saved change shows at the next 20-second load, or at once through __refresh', async () => {
  await s.save(board({ settings: { shul: 'בית הכנסת הגדול' } }));
  const { page, context } = await s.open({ at: '2025-06-18T12:00:05+03:00' });
  try {
    assert.equal(await page.textContent('#sName'), 'בית הכנסת הגדול');
    await s.save(board({ settings: { shul: 'היכל שלמה' } }));
    await page.clock.runFor(15000);
    assert.equal(await page.textContent('#sName'), 'בית הכנסת הגדול');
    await page.clock.runFor(5000);
    await page.waitForFunction(
      () => document.getElementById('sName').textContent === 'היכל שלמה',
      null,
      { timeout: 3000 },
    );
    await s.save(board({ settings: { shul: 'אוהל יעקב', theme: 'wine' } }));
    await page.evaluate(() => window.__refresh());
    assert.equal(await page.textContent('#sName'), 'אוהל יעקב');
    assert.equal(await page.$eval('#screen', (e) => e.style.getPropertyValue('--a')), '#6b1530');
    // A load that fails leaves the board as it is, with a live clock.
    await page.route('**/api/state', (r) => r.abort());
    await page.evaluate(() => window.__refresh());
    await page.clock.runFor(1100);
    assert.equal(await page.textContent('#sName'), 'אוהל יעקב');
    assert.deepEqual(await clock(page), ['12:00', '26']);
    // The text of a board just stored, as the editor hands it to its
    // preview, shows at once without a load.
    const stored = JSON.stringify(board({ settings: { shul: 'בית יוסף' } }));
    await page.evaluate((text) => window.__refresh(text), stored);
    assert.equal(await page.textContent('#sName'), 'בית יוסף');
  } finally {
    await context.close();
  }
});

test('a redraw that throws stops nothing: the clock runs on and the next load shows a change', async () => {
  const cases = [
    { name: 'the first redraw', init: failFirstRedraw },
    { name: 'a redraw at the turn of a minute', later: true },
  ];
  for (const c of cases) {
    await s.save(board({ settings: { shul: 'לפני' } }));
    const { page, context, errors } = await s.open({
      at: '2025-06-18T12:00:50+03:00',
      init: c.init,
    });
    try {
      if (c.later) {
        await page.evaluate(failNextRedraw);
        // The fake clock hands back what its timers threw.
        await assert.rejects(page.clock.runFor(10100), /a bad turn/, c.name);
      }
      const before = await clock(page);
      await page.clock.runFor(2000);
      assert.notDeepEqual(await clock(page), before, `${c.name}: the clock runs on`);
      await s.save(board({ settings: { shul: 'אחרי' } }));
      await page.clock.runFor(20000);
      await page.waitForFunction(
        () => document.getElementById('sName').textContent === 'אחרי',
        null,
        { timeout: 3000 },
      );
      assert.deepEqual(
        errors.filter((e) => !e.includes('a bad turn')),
        [],
        c.name,
      );
    } finally {
      await context.close();
    }
  }
});

test('a load reply overtaken by a later load or a stored text is dropped', async () => {
  const cases = [
    { name: 'a later load', later: () => window.__refresh() },
    {
      name: 'the text of a board just stored',
      later: (text) => window.__refresh(text),
    },
  ];
  for (const c of cases) {
    await s.save(board({ settings: { shul: 'הלוח הישן' } }));
    const { page, context, errors } = await s.open({ at: '2025-06-18T12:00:05+03:00' });
    try {
      // The next load's reply is held back until a later redraw is done.
      let release;
      const held = new Promise((resolve) => {
        release = resolve;
      });
      let arrived;
      const asked = new Promise((resolve) => {
        arrived = resolve;
      });
      let first = true;
      await page.route('**/api/state', async (route) => {
        if (!first) return route.continue();
        first = false;
        const reply = await route.fetch();
        arrived();
        await held;
        await route.fulfill({ response: reply });
      });
      await page.evaluate(() => {
        window.slowLoad = window.__refresh();
      });
      await asked;
      const newer = board({ settings: { shul: 'הלוח החדש' } });
      await s.save(newer);
      await page.evaluate(c.later, JSON.stringify(newer));
      assert.equal(await page.textContent('#sName'), 'הלוח החדש', c.name);
      release();
      await page.evaluate(() => window.slowLoad);
      assert.equal(await page.textContent('#sName'), 'הלוח החדש', c.name);
      assert.deepEqual(errors, [], c.name);
    } finally {
      await context.close();
    }
  }
});

test('markup typed into any user text is shown as typed and runs nothing', async () => {
  const bad = (tag) => `<img src=x onerror="window.pwned='${tag}'"><b>${tag}</b>&amp;`;
  await s.save(
    board({
      settings: {
        shul: bad('shul'),
        sub: bad('sub'),
        ticker: bad('ticker'),
        prayTitle: bad('pt').slice(0, 40),
        secs: 60,
      },
      rows: {
        fri: [{ n: bad('fri'), v: '19:30' }],
        shab: [],
        week: [{ n: bad('week'), v: '07:00', days: '012345' }],
      },
      slides: [{ title: bad('title'), text: bad('text'), sub: bad('ssub') }],
    }),
  );
  const { page, context, errors } = await s.open({ at: '2025-06-20T12:00:00+03:00' });
  try {
    await page.clock.runFor(2000);
    assert.equal(await page.textContent('#sName'), bad('shul'));
    assert.equal(await page.textContent('#sSub2'), bad('sub'));
    assert.equal(await page.textContent('#sTkT'), bad('ticker'));
    assert.equal(await page.textContent('#sPrayH'), bad('pt').slice(0, 40));
    assert.deepEqual(
      (await listRows(page, 'sPray')).map((r) => r.n),
      [bad('week'), 'הדלקת נרות', bad('fri')],
    );
    const items = await slideItems(page);
    assert.deepEqual(
      [items[1].title, items[1].text, items[1].sub],
      [bad('title'), bad('text'), bad('ssub')],
    );
    assert.equal(await page.$$eval('#screen img:not(#sLogo)', (e) => e.length), 0);
    assert.equal(await page.evaluate(() => window.pwned), undefined);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});
