// The editor in the real program and chromium, with the page clock held in
// the Jerusalem week of Friday 20 June 2025: a new user's first journey from
// the terms to the screen, the time field key by key, where the focus goes
// when lists are drawn again or lose their last item, a week that goes stale while the editor stays
// open, the accessible name of every field, and screenshots of a full board.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { session, listRows, shot, BASE, sectionsDrawn } = require('./screen-lib');
const { windowArgs } = require('./lib');
const {
  FRI,
  openEditor,
  held,
  stored,
  row,
  slide,
  field,
  keys,
  overtype,
  toast,
  fixed,
  rel,
  note,
  boardOf,
  eventually,
} = require('./editor-lib');

const SHOWN = 'נפתח חלון התצוגה. גוררים אותו למסך של בית הכנסת ולוחצים "⛶ מסך מלא".';

let s;
test.before(async () => {
  s = await session();
});
test.after(async () => {
  await s.close();
});

// The preview frame inside the editor page, once it has drawn its clock.
async function preview(page) {
  const handle = await page.waitForSelector('#pv[src]');
  const frame = await handle.contentFrame();
  await frame.waitForFunction(() => document.querySelector('#sClock span').textContent !== '');
  return frame;
}

// The names and times of the prayers a screen lists today.
const prayers = async (where) => (await listRows(where, 'sPray')).map((r) => `${r.n} ${r.t}`);

test('first run: the terms, a Friday row typed digit by digit, the preview, the screen, showing it', async () => {
  // A new home: nothing stored, the terms not yet accepted. Friday morning,
  // so that the screen lists Friday's prayers.
  const { page, context, errors } = await openEditor(s, { at: FRI, terms: true });
  try {
    await page.waitForFunction(() => !document.getElementById('about').hidden);
    // The blank board is stored at once, with the welcome announcement.
    const blank = await eventually(() => held(s), 'the blank board stored');
    assert.deepEqual(
      blank.rows.fri.map((r) => r.n),
      ['מנחה וקבלת שבת'],
    );
    assert.deepEqual(
      blank.slides.map((x) => x.title),
      ['ברוכים הבאים'],
    );

    await page.evaluate(() =>
      Editor.onFirstRun(() => {
        window.firstRunCalls = (window.firstRunCalls || 0) + 1;
      }),
    );
    await page.check('#agree');
    await page.click('#startBtn');
    assert.equal(await page.evaluate(() => window.firstRunCalls), 1);
    assert.equal(await page.isHidden('#about'), true);

    // The board as drawn in the preview before the edit, and a screen opened
    // in the same browser beside it.
    const frame = await preview(page);
    const before = ['שחרית 06:30', 'הדלקת נרות 19:07', 'מנחה וקבלת שבת 19:20'];
    assert.deepEqual(await prayers(frame), before);
    const screen = await context.newPage();
    await screen.goto(`${BASE}/?screen=1`);
    await screen.waitForFunction(() => document.querySelector('#sClock span').textContent !== '');
    assert.deepEqual(await prayers(screen), before);
    // The editor in front again: a page behind another draws no frames.
    await page.bringToFront();

    await page.click('[data-add=fri]');
    const added = row(page, 'fri', 1);
    assert.equal(
      await page.evaluate(() => document.activeElement.closest('.pr').getAttribute('data-i')),
      '1',
    );
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute('data-f')), 'n');
    await page.keyboard.type('שיר השירים');
    const time = field(added, 'v');
    assert.equal(await time.inputValue(), '08:00');
    await time.click();
    await page.keyboard.press('Control+A');
    assert.deepEqual(await keys(page, time, ['1', '8', '3', '0']), ['1', '18', '18:3', '18:30']);
    await page.keyboard.press('Tab');
    assert.equal(await time.inputValue(), '18:30');

    const after = ['שחרית 06:30', 'שיר השירים 18:30', 'הדלקת נרות 19:07', 'מנחה וקבלת שבת 19:20'];
    const data = await stored(s, page);
    assert.deepEqual(data.rows.fri[1], {
      n: 'שיר השירים',
      mode: 'fixed',
      v: '18:30',
      z: 'shkia',
      o: 0,
    });
    const file = JSON.parse(
      fs.readFileSync(path.join(s.h.home, '.config', 'Pardelo', 'data.json'), 'utf8'),
    );
    assert.deepEqual(file.rows.fri, data.rows.fri);
    // Both redraw at once: the clock is held, so their own 20 s reload never
    // comes.
    await frame.waitForFunction(() =>
      document.getElementById('sPray').textContent.includes('שיר השירים'),
    );
    assert.deepEqual(await prayers(frame), after);
    await screen.waitForFunction(() =>
      document.getElementById('sPray').textContent.includes('שיר השירים'),
    );
    assert.deepEqual(await prayers(screen), after);

    // Showing on the screen: the program opens the screen window.
    const starts = s.h.records().length;
    await page.click('#showBtn');
    await page.waitForFunction(
      (text) => document.getElementById('toastText').textContent === text,
      SHOWN,
    );
    assert.deepEqual(await toast(page), { text: SHOWN, bad: false, buttons: [] });
    const recs = await s.h.settled(starts + 1);
    assert.deepEqual(recs.slice(starts), [
      { prog: 'chromium', args: windowArgs(s.h.home, `${BASE}/?screen=1`, 1600, 900) },
    ]);
    assert.deepEqual((await held(s)).rows.fri, data.rows.fri);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('the time field: keys typed, the text while typing, after leaving, and what is stored', async () => {
  const BAD = 'השעה לא תקינה. כותבים שעה כמו 07:30.';
  const doc = boardOf({
    fri: [fixed('שחרית', '06:30')],
    slides: [note('a', { t1: '20:00', t2: '22:00' })],
  });
  // [field, keys (⌫ for Backspace), the text after each key, the text after
  // leaving, the time stored, whether it is marked bad]. The fields: a
  // Friday row's time v, an announcement's hours t1 and t2.
  const cases = [
    ['v', '7', ['7'], '07:00', '07:00'],
    ['v', '0730', ['0', '07', '07:3', '07:30'], '07:30', '07:30'],
    ['v', '7:5', ['7', '7:', '7:5'], '07:05', '07:05'],
    ['v', '19:', ['1', '19', '19:'], '19:00', '19:00'],
    ['v', '1234', ['1', '12', '12:3', '12:34'], '12:34', '12:34'],
    ['v', 'a8b', ['', '8', '8'], '08:00', '08:00'],
    // Over "06:30", 7 gave a good time (07:00) before the text went bad: the
    // time the field had on entering goes back.
    ['v', '730', ['7', '73', '73:0'], '73:0', '06:30', true],
    ['v', ':30', [':', ':3', ':30'], ':30', '06:30', true],
    ['v', '24:00', ['2', '24', '24:', '24:0', '24:00'], '24:00', '06:30', true],
    ['v', '7:60', ['7', '7:', '7:6', '7:60'], '7:60', '06:30', true],
    // A prayer time cannot be empty; an announcement's hour can: no limit.
    ['v', '⌫', [''], '', '06:30', true],
    ['t1', '⌫', [''], '', ''],
    ['t2', '23', ['2', '23'], '23:00', '23:00'],
    ['t1', '25', ['2', '25'], '25', '20:00', true],
  ];
  await s.save(doc);
  const { page, context, errors } = await openEditor(s);
  try {
    for (const [f, typed, typing, left, value, bad = false] of cases) {
      const what = `${f}: ${typed}`;
      await s.save(doc);
      await page.reload();
      await sectionsDrawn(page);
      const el = f === 'v' ? field(row(page, 'fri', 0), 'v') : field(slide(page, 0), f);
      const list = [...typed].map((k) => (k === '⌫' ? 'Backspace' : k));
      assert.deepEqual(await overtype(page, el, list), typing, `${what}: while typing`);
      await page.keyboard.press('Tab');
      const shown = {
        text: await el.inputValue(),
        bad: await el.evaluate((e) => e.classList.contains('bad')),
        toast: await toast(page),
      };
      const board = await stored(s, page);
      assert.deepEqual(
        { ...shown, stored: f === 'v' ? board.rows.fri[0].v : board.slides[0][f] },
        {
          text: left,
          bad,
          toast: bad ? { text: BAD, bad: true, buttons: [] } : null,
          stored: value,
        },
        what,
      );
      // A redraw later leaves the text and the mark as they were.
      await page.evaluate(() => Editor.all());
      assert.deepEqual(
        [await el.inputValue(), await el.evaluate((e) => e.classList.contains('bad'))],
        [left, bad],
        `${what}: after a redraw`,
      );
    }
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('the time field: correcting a digit inside the text, the caret where the keys put it', async () => {
  const doc = boardOf({ fri: [fixed('שחרית', '07:30')] });
  // [caret placed, keys (⌫ Backspace, ⌦ Delete), the text and caret after
  // each key, the time stored after leaving]
  const cases = [
    // Backspace after the colon steps over it to the digit before.
    [3, '⌫⌫8', ['07:30|2', '0:30|1', '08:30|2'], '08:30'],
    [5, '⌫⌫5', ['07:3|4', '07:|3', '07:5|4'], '07:05'],
    [1, '⌫6', ['7:30|0', '67:30|1'], null],
    // Delete before the colon steps over it to the digit after.
    [2, '⌦⌦4', ['07:30|3', '07:0|3', '07:40|4'], '07:40'],
    // A full field takes no more keys.
    [0, '1', ['07:30|0'], null],
  ];
  await s.save(doc);
  const { page, context } = await openEditor(s);
  try {
    const el = field(row(page, 'fri', 0), 'v');
    const state = () => el.evaluate((e) => `${e.value}|${e.selectionStart}`);
    for (const [at, typed, seen, value] of cases) {
      const what = `${typed} at ${at}`;
      await s.save(doc);
      await page.reload();
      await sectionsDrawn(page);
      await el.click();
      await el.evaluate((e, i) => e.setSelectionRange(i, i), at);
      const got = [];
      for (const k of typed) {
        await page.keyboard.press(k === '⌫' ? 'Backspace' : k === '⌦' ? 'Delete' : k);
        got.push(await state());
      }
      assert.deepEqual(got, seen, what);
      await page.keyboard.press('Tab');
      const board = await stored(s, page);
      assert.equal(board.rows.fri[0].v, value === null ? '07:30' : value, what);
    }
  } finally {
    await context.close();
  }
});

// The focused control: its list or announcement, place and member.
const focusIs = (page) =>
  page.evaluate(() => {
    const el = document.activeElement;
    const item = el && el.closest('.pr, .sl');
    if (!item) {
      if (!el) return null;
      return (
        el.id || (el.hasAttribute('data-add') ? `add ${el.getAttribute('data-add')}` : el.tagName)
      );
    }
    const list = item.classList.contains('sl') ? 'slides' : item.getAttribute('data-k');
    const what =
      el.getAttribute('data-f') ||
      ['data-up', 'data-down', 'data-rm'].find((a) => el.hasAttribute(a)) ||
      el.tagName;
    return `${list} ${item.getAttribute('data-i')} ${what}`;
  });

test('focus: Tab after an edit goes on to the next control, whatever the edit redraws', async () => {
  const doc = boardOf({
    fri: [fixed('A', '06:00'), rel('B', 'candle', 10), fixed('C', '08:00')],
  });
  const { page, context } = await openEditor(s, { doc });
  try {
    // [field typed in, keys, where Tab goes]. A time or a number left with
    // a change redraws every list; the name only the computed times.
    const cases = [
      ['fri', 0, 'n', ['x'], 'fri 0 mode'],
      ['fri', 0, 'v', ['0', '7'], 'fri 1 n'],
      ['fri', 1, 'abs', ['5'], 'fri 1 dir'],
      ['fri', 2, 'v', ['Backspace'], 'add fri'],
    ];
    for (const [k, i, f, list, next] of cases) {
      const el = field(row(page, k, i), f);
      await el.click();
      await page.keyboard.press('Control+A');
      for (const key of list) await page.keyboard.press(key);
      await page.keyboard.press('Tab');
      assert.equal(await focusIs(page), next, `${k} ${i} ${f}`);
    }
    // The emptied time was refused and left as typed; the rest is stored.
    const board = await stored(s, page);
    assert.deepEqual(
      board.rows.fri.map((r) => [r.n, r.v, r.o]),
      [
        ['x', '07:00', 0],
        ['B', '', 5],
        ['C', '08:00', 0],
      ],
    );
  } finally {
    await context.close();
  }
});

test('focus: after typing, one click on the next row’s ✕ deletes that row', async () => {
  const doc = boardOf({
    fri: [fixed('A', '06:00'), rel('B', 'candle', 10), fixed('C', '08:00')],
    slides: [note('a'), note('b'), note('c')],
  });
  // [where the typing is, the keys, the ✕ clicked, what is left]
  const cases = [
    { at: ['fri', 0, 'n'], keys: ['x'], rm: ['fri', 1], left: ['x', 'C'] },
    { at: ['fri', 0, 'v'], keys: ['0', '7', '1', '5'], rm: ['fri', 1], left: ['A', 'C'] },
    { at: ['fri', 1, 'abs'], keys: ['2', '0'], rm: ['fri', 2], left: ['A', 'B'] },
    { at: ['fri', 0, 'v'], keys: ['7', '3', '0'], rm: ['fri', 1], left: ['A', 'C'] },
    { at: ['slides', 0, 'title'], keys: ['x'], rm: ['slides', 1], left: ['x', 'מודעה c'] },
    { at: ['slides', 0, 't1'], keys: ['2', '0'], rm: ['slides', 1], left: ['מודעה a', 'מודעה c'] },
  ];
  await s.save(doc);
  const { page, context } = await openEditor(s);
  try {
    const item = (k, i) => (k === 'slides' ? slide(page, i) : row(page, k, i));
    const names = (k) =>
      page.$$eval(
        k === 'slides' ? '#slides .sl [data-f="title"]' : `#r_${k} .pr [data-f="n"]`,
        (els) => els.map((e) => e.value),
      );
    for (const c of cases) {
      const what = `${c.at.join(' ')}: ${c.keys.join('')}`;
      await s.save(doc);
      await page.reload();
      await sectionsDrawn(page);
      await field(item(...c.at), c.at[2]).click();
      await page.keyboard.press('Control+A');
      for (const key of c.keys) await page.keyboard.press(key);
      await item(...c.rm)
        .locator('[data-rm]')
        .click();
      assert.deepEqual(await names(c.rm[0]), c.left, what);
      const board = await stored(s, page);
      const kept =
        c.rm[0] === 'slides' ? board.slides.map((x) => x.title) : board.rows.fri.map((r) => r.n);
      assert.deepEqual(kept, c.left, `${what}: stored`);
    }
  } finally {
    await context.close();
  }
});

test('focus: deleting the last item by keyboard, and bringing it back with the toast', async () => {
  const doc = boardOf({ week: [fixed('A', '06:00', '01234')], slides: [note('a')] });
  // [the card, its list's add button, the field undo gives the focus to]
  const cases = [
    { card: '#r_week .pr', add: '[data-add="week"]', back: 'n', value: 'A' },
    { card: '#slides .sl', add: '#addSlide', back: 'title', value: 'מודעה a' },
    { card: '#media .md', add: '#addMedia', ask: true },
  ];
  const file = await s.upload('image/png', await s.picture('א', { width: 200, height: 150 }));
  await s.save({ ...doc, media: [{ id: 'm1', file, name: 'תמונה' }] });
  const { page, context } = await openEditor(s);
  const focused = () =>
    page.evaluate(() => {
      const el = document.activeElement;
      const card = el.closest('[data-i]');
      return {
        id: el.id,
        add: el.getAttribute('data-add'),
        f: el.getAttribute('data-f'),
        value: el.value,
        card: card ? card.className.split(' ')[0] : null,
      };
    });
  try {
    for (const c of cases) {
      await page.locator(`${c.card} [data-rm]`).focus();
      await page.keyboard.press('Enter');
      if (c.ask) {
        // The question takes the focus 30 ms after it opens.
        await page.clock.runFor(50);
        await page.waitForFunction(
          () => document.activeElement === document.getElementById('askYes'),
        );
        await page.keyboard.press('Enter');
      }
      assert.equal(await page.locator(c.card).count(), 0, `${c.card}: deleted`);
      const after = await page.evaluate(
        (sel) => document.activeElement === document.querySelector(sel),
        c.add,
      );
      assert.ok(
        after,
        `${c.card}: the focus is on the add button, not ${JSON.stringify(await focused())}`,
      );
      if (c.ask) continue;
      // The toast's undo, by keyboard: its button goes away with the toast.
      await page.locator('#toastBtns button').focus();
      await page.keyboard.press('Enter');
      assert.equal(await page.locator(c.card).count(), 1, `${c.card}: back`);
      const back = await focused();
      assert.deepEqual(
        [back.f, back.value, back.card],
        [c.back, c.value, c.card.split('.')[1]],
        `${c.card}: the focus after undo`,
      );
    }
  } finally {
    await context.close();
  }
});

test('focus: a change of mode builds the list anew and gives the focus back to the mode', async () => {
  const doc = boardOf({
    shab: [fixed('A', '08:00'), fixed('B', '09:00'), fixed('C', '10:00')],
    week: [fixed('D', '06:30', '01234')],
  });
  const { page, context } = await openEditor(s, { doc });
  try {
    const cases = [
      ['shab', 1, 'ArrowDown', 'rel'],
      ['shab', 1, 'ArrowUp', 'fixed'],
      ['shab', 2, 'ArrowDown', 'rel'],
      ['week', 0, 'ArrowDown', 'rel'],
    ];
    for (const [k, i, key, mode] of cases) {
      const what = `${k} ${i} ${key}`;
      const before = await row(page, k, i).elementHandle();
      await field(row(page, k, i), 'mode').focus();
      await page.keyboard.press(key);
      assert.equal(await field(row(page, k, i), 'mode').inputValue(), mode, what);
      assert.equal(
        await before.evaluate((el) => el.isConnected),
        false,
        `${what}: the list was built anew`,
      );
      assert.equal(await focusIs(page), `${k} ${i} mode`, what);
    }
    // The keyboard goes on from there; a single row has no ▲ nor ▼ shown.
    await page.keyboard.press('Tab');
    assert.equal(await focusIs(page), 'week 0 data-rm');
  } finally {
    await context.close();
  }
});

test("focus: the running line's caret stays where it is when everything is drawn again", async () => {
  const { page, context } = await openEditor(s, {
    doc: boardOf({ settings: { ticker: 'שבת שלום' } }),
  });
  try {
    const line = page.locator('#tTicker');
    const caret = () => line.evaluate((el) => [el.value, el.selectionStart, el.selectionEnd]);
    await line.click();
    await line.evaluate((el) => el.setSelectionRange(4, 4));
    await page.keyboard.type('ומבורך ');
    assert.deepEqual(await caret(), ['שבת ומבורך שלום', 11, 11]);
    await page.evaluate(() => Editor.all());
    assert.deepEqual(await caret(), ['שבת ומבורך שלום', 11, 11]);
    // A trailing blank is kept as typed, and the store's redraws leave it.
    await line.evaluate((el) => el.setSelectionRange(el.value.length, el.value.length));
    await page.keyboard.type(' ');
    await line.evaluate((el) => el.setSelectionRange(2, 6));
    const board = await stored(s, page);
    assert.equal(board.settings.ticker, 'שבת ומבורך שלום ');
    await page.evaluate(() => Editor.all());
    assert.deepEqual(await caret(), ['שבת ומבורך שלום ', 2, 6]);
  } finally {
    await context.close();
  }
});

test('a week that goes stale: a new week is computed when the window shows again or the day changes', async () => {
  const doc = boardOf({
    fri: [rel('נרות', 'candle', 0), rel('שקיעה', 'shkia', 0)],
    shab: [rel('מנחה', 'shkia', -40)],
    week: [rel('מנחה', 'shkia', 0, '012345')],
  });
  const { page, context } = await openEditor(s, { doc });
  try {
    const times = () =>
      page.evaluate(() =>
        ['fri', 'shab', 'week'].map((k) =>
          [...document.querySelectorAll(`#r_${k} .pr`)].map(
            (pr) =>
              `${pr.querySelector('.ct').textContent} ${pr.querySelector('.why').textContent}`,
          ),
        ),
      );
    const week = (candle, fri, sat, today) => [
      [`${candle} הדלקת נרות ${candle}`, `${fri} שקיעה ${fri}`],
      [`${sat.t} שקיעה ${sat.from} − 40 דק׳, מעוגל ל-${sat.t}`],
      [`${today} שקיעה ${today}`],
    ];
    assert.deepEqual(await times(), week('19:07', '19:47', { from: '19:47', t: '19:05' }, '19:47'));

    // A week later, the window shown again after a week hidden.
    await page.clock.setSystemTime(new Date('2025-06-25T09:00:00+03:00'));
    assert.deepEqual(
      await times(),
      week('19:07', '19:47', { from: '19:47', t: '19:05' }, '19:47'),
      'nothing changes by itself',
    );
    await page.evaluate(() => document.dispatchEvent(new Event('visibilitychange')));
    assert.deepEqual(await times(), week('19:08', '19:48', { from: '19:48', t: '19:05' }, '19:48'));

    // Left open into the winter: the check once a minute finds the new day.
    await page.clock.setSystemTime(new Date('2025-12-17T09:00:00+02:00'));
    await page.clock.runFor(60000);
    assert.deepEqual(await times(), week('15:58', '16:38', { from: '16:38', t: '15:55' }, '16:37'));
  } finally {
    await context.close();
  }
});

// A board with every kind of control: fixed and counted rows in each list,
// announcements with and without a schedule, a running line.
function fullBoard({ slides = 3, long = false } = {}) {
  const text = (j) =>
    long
      ? `מודעה ${j}: ${'השיעור השבועי בגמרא מתקיים בבית המדרש אחרי תפילת ערבית, והציבור מוזמן. '.repeat(6)}`.slice(
          0,
          400,
        )
      : `טקסט ${j}`;
  const days = ['012345', '01234', '0', '135', '5'];
  const names = [
    'שחרית',
    'מנחה',
    'ערבית',
    'שיעור דף יומי',
    'מנחה גדולה וקבלת שבת ודבר תורה של הרב',
  ];
  const rowsOf = (n, weekday) =>
    Array.from({ length: n }, (_, j) => {
      const d = weekday ? days[j % days.length] : undefined;
      const name = names[j % names.length];
      if (j % 3 === 1)
        return rel(name, weekday ? 'shkia' : j % 2 ? 'candle' : 'out', j % 2 ? 10 : -15, d);
      return fixed(name, `${String(6 + j).padStart(2, '0')}:${j % 2 ? '30' : '00'}`, d);
    });
  const kinds = ['msg', 'mazal', 'shiur', 'ilui', 'thanks'];
  return boardOf({
    fri: rowsOf(long ? 12 : 3, false),
    shab: rowsOf(long ? 12 : 3, false),
    week: rowsOf(long ? 10 : 3, true),
    slides: Array.from({ length: slides }, (_, j) =>
      note(`n${j}`, {
        k: kinds[j % kinds.length],
        title: `כותרת ${j}`,
        text: text(j),
        sub: j % 2 ? 'בשעה 20:30 בבית המדרש' : '',
        from: j % 3 ? '2025-06-01' : '',
        to: j % 3 ? '2025-07-31' : '',
        days: j % 4 ? '0123456' : '0246',
        t1: j % 2 ? '18:00' : '',
        t2: j % 2 ? '22:00' : '',
        on: j % 5 !== 4,
      }),
    ),
    settings: {
      ticker:
        'נא לכבות טלפונים ניידים · שיעור דף יומי בכל ערב אחרי ערבית · הכנסת אורחים בשבת: לפנות לגבאי',
    },
  });
}

test('every input, select and text area has an accessible name', async () => {
  const { page, context } = await openEditor(s, { doc: fullBoard({ slides: 4 }) });
  try {
    // The settings dialog with its own-place fields and its minutes box
    // shown, the remote update dialog with a link and its field, and the
    // about dialog in first-run mode with its checkbox.
    await page.evaluate(() => EdSettings.openSettings());
    await page.selectOption('#sCity', 'custom');
    await page.getByText('דקות אחרי השקיעה', { exact: true }).click();
    await page.evaluate(() => {
      Editor.doc().settings.remote = { id: 'abcd1234', key: 'k1234567890', rev: 0 };
      Base.$('remoteBtn').click();
    });
    await page.evaluate(() => Base.showAbout(true));
    await page.evaluate(() => document.getElementById('weekBtn').click());
    const cdp = await context.newCDPSession(page);
    try {
      const { root } = await cdp.send('DOM.getDocument', { depth: -1 });
      const { nodeIds } = await cdp.send('DOM.querySelectorAll', {
        nodeId: root.nodeId,
        selector: 'input, select, textarea',
      });
      const named = [];
      const unnamed = [];
      const notShown = [];
      for (const nodeId of nodeIds) {
        const { node } = await cdp.send('DOM.describeNode', { nodeId });
        const attrs = {};
        for (let j = 0; j < (node.attributes || []).length; j += 2)
          attrs[node.attributes[j]] = node.attributes[j + 1];
        const what = `${node.localName}${attrs.id ? `#${attrs.id}` : ''}[${attrs['data-f'] || attrs['data-day'] || attrs.type || ''}]`;
        const { nodes } = await cdp.send('Accessibility.getPartialAXTree', {
          backendNodeId: node.backendNodeId,
          fetchRelatives: false,
        });
        const ax = nodes.find((n) => n.backendDOMNodeId === node.backendNodeId);
        if (!ax || ax.ignored) {
          notShown.push({ what, label: attrs['aria-label'] || '' });
          continue;
        }
        const name = ax.name && typeof ax.name.value === 'string' ? ax.name.value.trim() : '';
        (name ? named : unnamed).push(name ? name : what);
      }
      assert.deepEqual(unnamed, []);
      // Only the file pickers are never shown; their names are their own.
      assert.deepEqual(notShown, [
        { what: 'input#mFile[file]', label: 'קבצים להוספה' },
        { what: 'input#sLogoFile[file]', label: 'קובץ הלוגו' },
        { what: 'input#bFile[file]', label: 'קובץ גיבוי' },
      ]);
      assert.deepEqual([...new Set(named)].sort(), [
        'אזור אמצע (הגדול)',
        'אזור זמן',
        'אזור ימין',
        'אזור שמאל',
        'איזה זמן',
        'איזה שבוע',
        'איך קובעים את השעה',
        'בורדו',
        'דף יומי',
        'דקות אחרי השקיעה',
        'הדלקת נרות: כמה דקות לפני השקיעה',
        'הטקסט',
        'הטקסט (לא חובה)',
        'המקום בארץ ישראל (לפרשת השבוע ולחגים)',
        'הנץ החמה',
        'הקישור',
        'השעה',
        'זמן טלית ותפילין',
        'חום עתיק',
        'חמישי',
        'חצות היום',
        'ירוק',
        'כותרת',
        'כותרת הרשימה (במקום "תפילות היום")',
        'כחול וזהב',
        'כמה דקות',
        'כמה דקות אחרי השקיעה',
        'כמה דקות של שקט אחרי כל תפילה (0 = בלי)',
        'כמה שניות כל מודעה',
        'כמה שניות כל תמונה או דף',
        'להחשיך את המסך בלילה',
        'להראות את זמני היום',
        'להראות את רשימת התפילות',
        'להראות גם את זמן רבנו תם (72 דקות)',
        'להראות הדלקת נרות וצאת השבת',
        'להראות שניות בשעון',
        'לעגל זמני תפילות לחמש דקות (לפני זמן כלפי מטה, אחרי זמן כלפי מעלה)',
        'לפני או אחרי',
        'מהירות השורה הרצה',
        'מוצגת',
        'מנחה גדולה',
        'מנחה קטנה',
        'משעה',
        'מתאריך',
        'סגול',
        'סוג המודעה',
        'סוף הלילה',
        'סוף זמן ק״ש גר״א',
        'סוף זמן ק״ש מג״א',
        'סוף זמן תפילה גר״א',
        'סוף זמן תפילה מג״א',
        'עד שעה',
        'עד תאריך',
        'עיר',
        'עלות השחר',
        'פלג המנחה',
        'צאת הכוכבים',
        'צאת הכוכבים (8.5°)',
        'קו אורך (מזרח +)',
        'קו רוחב (צפון +)',
        'קראתי ואני מסכים/ה לתנאי השימוש',
        'ראשון',
        'רביעי',
        'שבת',
        'שורה מתחת לשם (לא חובה)',
        'שורה קטנה',
        'שחור וזהב',
        'שישי',
        'שלישי',
        'שם בית הכנסת או המוסד',
        'שם המקום',
        'שם התפילה',
        'שני',
        'שקיעה',
        'תחילת הלילה',
      ]);
      // The header's buttons and the weekly sheet's, by their names.
      const buttons = [];
      for (const selector of ['.top button', '#weekDlg button']) {
        const { nodeIds: ids } = await cdp.send('DOM.querySelectorAll', {
          nodeId: root.nodeId,
          selector,
        });
        for (const nodeId of ids) {
          const { node } = await cdp.send('DOM.describeNode', { nodeId });
          const { nodes } = await cdp.send('Accessibility.getPartialAXTree', {
            backendNodeId: node.backendNodeId,
            fetchRelatives: false,
          });
          const ax = nodes.find((n) => n.backendDOMNodeId === node.backendNodeId);
          buttons.push(ax && ax.name ? ax.name.value.trim() : '');
        }
      }
      assert.deepEqual(buttons, [
        '📺 הצגה על המסך',
        '⚙️ בית הכנסת והתצוגה',
        '📱 עדכון מרחוק ✓',
        '🛟 גיבוי',
        '🖨️ דף השבוע',
        '🔄 עדכון',
        'אודות ותנאי שימוש',
        'סגירה',
        '🖨️ הדפסה',
        '📄 שמירה כקובץ PDF',
        '📝 שמירה כקובץ Word',
      ]);
    } finally {
      await cdp.detach();
    }
  } finally {
    await context.close();
  }
});

// Taken in the page the moment its sections are drawn: for each list, the
// cards built, the board's items, and where the list ends in the window;
// with `rmFirst`, the first announcement's ✕ is then pressed at once,
// before the cards off screen are built.
function firstDraw(rmFirst) {
  new MutationObserver((changes, observer) => {
    const el = document.getElementById('sections');
    if (!el || el.inert) return;
    observer.disconnect();
    const doc = Editor.doc();
    const lists = [
      ['slides', '.sl', doc.slides],
      ['media', '.md', doc.media],
      ['r_fri', '.pr', doc.rows.fri],
      ['r_shab', '.pr', doc.rows.shab],
      ['r_week', '.pr', doc.rows.week],
    ];
    window.__first = {
      height: window.innerHeight,
      busy: el.hasAttribute('aria-busy'),
      lists: lists.map(([id, sel, items]) => {
        const list = document.getElementById(id);
        const bottom = list.getBoundingClientRect().bottom;
        return { id, built: list.querySelectorAll(sel).length, count: items.length, bottom };
      }),
    };
    if (rmFirst) document.querySelector('#slides .sl [data-rm]').click();
  }).observe(document, { subtree: true, attributes: true, attributeFilter: ['inert'] });
}

test("a large board's first draw builds the cards in the window at once and the others after the first paint", async () => {
  const media = (n) =>
    Array.from({ length: n }, (_, j) => ({
      id: `m${j}`,
      file: `picture${String(j).padStart(4, '0')}.png`,
      name: `תמונה ${j}`,
    }));
  const full = { ...fullBoard({ slides: 60, long: true }), media: media(40) };
  const fewNotes = fullBoard({ slides: 2, long: true });
  const small = fullBoard({ slides: 3 });
  const cases = [
    { name: 'a full board, wide', doc: full, width: 1400, height: 900, waits: true },
    { name: 'a full board, narrow and tall', doc: full, width: 700, height: 1600, waits: true },
    {
      name: 'two announcements and 34 rows, tall',
      doc: fewNotes,
      width: 1400,
      height: 2400,
      waits: true,
    },
    { name: 'a small board is drawn whole', doc: small, width: 1400, height: 900, waits: false },
    {
      name: 'a deletion before the rest is built',
      doc: full,
      width: 1400,
      height: 900,
      waits: true,
      rmFirst: true,
    },
  ];
  for (const c of cases) {
    const init = `(${firstDraw})(${Boolean(c.rmFirst)})`;
    const { page, context, errors } = await openEditor(s, {
      doc: c.doc,
      width: c.width,
      height: c.height,
      init,
    });
    try {
      const first = await page.evaluate(() => window.__first);
      // Each list has every card, or reaches below the window's bottom: no
      // card is missing from what the window shows.
      for (const l of first.lists)
        assert.ok(
          l.built === l.count || l.bottom >= first.height,
          `${c.name}: ${JSON.stringify(l)}`,
        );
      const waited = first.lists.filter((l) => l.built < l.count).map((l) => l.id);
      assert.equal(waited.length > 0, c.waits, `${c.name}: lists left for later: ${waited}`);
      assert.equal(first.busy, c.waits, `${c.name}: the sections said they were busy`);
      await sectionsDrawn(page);
      // Then every list holds a card for each item, in the board's order.
      const drawn = await page.evaluate(() => {
        const doc = Editor.doc();
        const of = (id, sel, f) =>
          [...document.querySelectorAll(`#${id} ${sel}`)].map(
            (card) =>
              `${card.getAttribute('data-i')} ${card.querySelector(`[data-f="${f}"]`).value}`,
          );
        const want = (items, f) => items.map((item, i) => `${i} ${item[f]}`);
        return [
          [of('slides', '.sl', 'title'), want(doc.slides, 'title')],
          [of('media', '.md', 'name'), want(doc.media, 'name')],
          ...['fri', 'shab', 'week'].map((k) => [of(`r_${k}`, '.pr', 'n'), want(doc.rows[k], 'n')]),
        ];
      });
      for (const [got, want] of drawn) assert.deepEqual(got, want, c.name);
      if (c.rmFirst) {
        const titles = await page.$$eval('#slides .sl [data-f="title"]', (els) =>
          els.map((e) => e.value),
        );
        assert.equal(titles.length, 59);
        assert.equal(titles[0], 'כותרת 1');
      }
      assert.deepEqual(errors, [], c.name);
    } finally {
      await context.close();
    }
  }
});

test('screenshots of the editor with a full board at four widths', async () => {
  const doc = fullBoard({ slides: 60, long: true });
  assert.equal(doc.slides[0].text.length, 400);
  for (const width of [1600, 1280, 1000, 700]) {
    const { page, context, errors } = await openEditor(s, { doc, width, height: 1000 });
    try {
      assert.equal(await page.locator('#slides .sl').count(), 60);
      assert.equal(await page.locator('.pr').count(), 34);
      const wide = await page.evaluate(
        () => document.documentElement.scrollWidth - window.innerWidth,
      );
      assert.ok(wide <= 0, `${width}: the page is ${wide}px wider than the window`);
      // No card reaches out of its list (under the preview, which would take
      // its clicks).
      const out = await page.$$eval('.pr, .sl', (cards) =>
        cards
          .filter((card) => {
            const c = card.getBoundingClientRect();
            const l = card.parentElement.getBoundingClientRect();
            return c.left < l.left - 0.5 || c.right > l.right + 0.5;
          })
          .map((card) => `${card.className} ${card.getAttribute('data-i')}`),
      );
      assert.deepEqual(out, [], `${width}: cards wider than their list`);
      await shot(page, `editor-full-${width}-top`);
      for (const k of ['fri', 'week']) {
        // The section's heading just under the header, which stays on top.
        await page.locator(`#r_${k}`).evaluate((el) => {
          const top = el.closest('section').getBoundingClientRect().top;
          window.scrollTo(
            0,
            window.scrollY + top - document.querySelector('.top').offsetHeight - 12,
          );
        });
        // Side by side, the preview stays in view while the sections scroll.
        const pv = await page
          .locator('.pvbox')
          .evaluate((el) => Math.round(el.getBoundingClientRect().top));
        if (width >= 1100) assert.equal(pv, 96, `${width} ${k}: the preview's top`);
        await shot(page, `editor-full-${width}-${k}`);
      }
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  }
});
