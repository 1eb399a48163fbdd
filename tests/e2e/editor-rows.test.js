// The editor's prayer rows of Friday evening, Shabbat and weekdays in the real
// program and chromium, on a clock held on Wednesday 18 June 2025 in
// Jerusalem (candle lighting 19:07, sunset 19:47 on Wednesday, Friday and
// Shabbat, the end of Shabbat 20:31): fixed and counted times with how each
// came about, new rows, moving, deleting with undo, the limits, the minutes
// field, and the warnings of rows that never show.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { session } = require('./screen-lib');
const {
  openEditor,
  stored,
  row,
  field,
  toast,
  hideToast,
  fixed,
  rel,
  boardOf,
  drawnNames,
} = require('./editor-lib');

const NO_NAME = 'בלי שם השורה לא מופיעה על המסך.';
const NO_DAY = 'לא סומן אף יום: השורה לא מופיעה על המסך.';

let s;
test.before(async () => {
  s = await session();
});
test.after(async () => {
  await s.close();
});

// What a drawn row shows: its mode, its time field or its minutes,
// direction and base, the computed time, the why line and the warning.
function shown(el) {
  return el.evaluate((pr) => {
    const value = (f) => {
      const e = pr.querySelector(`[data-f="${f}"]`);
      return e ? e.value : null;
    };
    const why = pr.querySelector('.why');
    const warn = pr.querySelector('.warn');
    return {
      mode: value('mode'),
      v: value('v'),
      abs: value('abs'),
      dir: value('dir'),
      z: value('z'),
      ct: pr.querySelector('.ct').textContent,
      why: why ? why.textContent : null,
      warn: warn.hidden ? '' : warn.textContent,
    };
  });
}

const fixedShows = (v, ct = v) => ({
  mode: 'fixed',
  v,
  abs: null,
  dir: null,
  z: null,
  ct,
  why: null,
  warn: '',
});
const relShows = (abs, dir, z, ct, why) => ({
  mode: 'rel',
  v: null,
  abs,
  dir,
  z,
  ct,
  why,
  warn: '',
});

test('fixed and counted rows: the base each list starts from, the time of the week and how it came about', async () => {
  const doc = boardOf({
    fri: [fixed('קבלת שבת', '18:30')],
    shab: [fixed('שחרית', '09:00'), rel('מנחה', 'shkia', -40)],
    week: [fixed('שחרית', '06:30', '01234'), rel('ערבית', 'tzeit', 0, '01234')],
  });
  const { page, context, errors } = await openEditor(s, { doc });
  try {
    const cases = [
      {
        k: 'fri',
        i: 0,
        to: 'rel',
        shows: relShows('10', '1', 'candle', '19:20', 'הדלקת נרות 19:07 + 10 דק׳, מעוגל ל-19:20'),
        stored: { n: 'קבלת שבת', mode: 'rel', v: '18:30', z: 'candle', o: 10 },
      },
      {
        k: 'shab',
        i: 0,
        to: 'rel',
        shows: relShows('15', '-1', 'shkia', '19:30', 'שקיעה 19:47 − 15 דק׳, מעוגל ל-19:30'),
        stored: { n: 'שחרית', mode: 'rel', v: '09:00', z: 'shkia', o: -15 },
      },
      // A weekday row's computed time is today's (Wednesday's).
      {
        k: 'week',
        i: 0,
        to: 'rel',
        shows: relShows('15', '-1', 'shkia', '19:30', 'שקיעה 19:47 − 15 דק׳, מעוגל ל-19:30'),
        stored: { n: 'שחרית', mode: 'rel', v: '06:30', z: 'shkia', o: -15, days: '01234' },
      },
      // Back to a fixed time: the row's earlier time, or 08:00 without one.
      {
        k: 'fri',
        i: 0,
        to: 'fixed',
        shows: fixedShows('18:30'),
        stored: { n: 'קבלת שבת', mode: 'fixed', v: '18:30', z: 'candle', o: 10 },
      },
      {
        k: 'shab',
        i: 1,
        to: 'fixed',
        shows: fixedShows('08:00'),
        stored: { n: 'מנחה', mode: 'fixed', v: '08:00', z: 'shkia', o: -40 },
      },
      {
        k: 'week',
        i: 1,
        to: 'fixed',
        shows: fixedShows('08:00'),
        stored: { n: 'ערבית', mode: 'fixed', v: '08:00', z: 'tzeit', o: 0, days: '01234' },
      },
    ];
    for (const c of cases) {
      const what = `${c.k} ${c.i} to ${c.to}`;
      await field(row(page, c.k, c.i), 'mode').selectOption(c.to);
      assert.deepEqual(await shown(row(page, c.k, c.i)), c.shows, what);
      const board = await stored(s, page);
      assert.deepEqual(board.rows[c.k][c.i], c.stored, what);
    }

    // Counting from another base: the time follows each key in the minutes.
    const shab = row(page, 'shab', 0);
    await field(shab, 'z').selectOption('out');
    await field(shab, 'dir').selectOption('1');
    await field(shab, 'abs').fill('0');
    assert.deepEqual(await shown(shab), relShows('0', '1', 'out', '20:31', 'צאת השבת 20:31'));
    await field(shab, 'abs').click();
    await page.keyboard.press('Control+A');
    await page.keyboard.press('3');
    assert.equal((await shown(shab)).ct, '20:35', 'three minutes after, rounded up');
    await page.keyboard.press('0');
    assert.equal((await shown(shab)).why, 'צאת השבת 20:31 + 30 דק׳, מעוגל ל-21:05');
    await field(shab, 'dir').selectOption('-1');
    assert.deepEqual(
      await shown(shab),
      relShows('30', '-1', 'out', '20:00', 'צאת השבת 20:31 − 30 דק׳, מעוגל ל-20:00'),
    );
    const board = await stored(s, page);
    assert.deepEqual(board.rows.shab[0], { n: 'שחרית', mode: 'rel', v: '09:00', z: 'out', o: -30 });
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('the bases offered: every one on Friday and Shabbat, the six of a weekday on weekdays', async () => {
  const doc = boardOf({
    fri: [rel('a', 'candle', 10)],
    shab: [rel('b', 'out', 0)],
    week: [rel('c', 'shkia', -15, '01234')],
  });
  const { page, context } = await openEditor(s, { doc });
  try {
    const all = [
      ['candle', 'הדלקת נרות'],
      ['shkia', 'השקיעה'],
      ['netz', 'הנץ החמה'],
      ['plag', 'פלג המנחה'],
      ['minchaG', 'מנחה גדולה'],
      ['chatzot', 'חצות היום'],
      ['tzeit', 'צאת הכוכבים'],
      ['out', 'צאת השבת'],
    ];
    const weekday = ['shkia', 'netz', 'plag', 'minchaG', 'chatzot', 'tzeit'];
    const offered = (k) =>
      field(row(page, k, 0), 'z').evaluate((sel) =>
        [...sel.options].map((o) => [o.value, o.textContent]),
      );
    assert.deepEqual(await offered('fri'), all);
    assert.deepEqual(await offered('shab'), all);
    assert.deepEqual(
      await offered('week'),
      all.filter(([key]) => weekday.includes(key)),
    );
    assert.deepEqual(
      (await offered('week')).map(([key]) => key),
      weekday,
    );
  } finally {
    await context.close();
  }
});

test('a new row: its name field has the focus; a weekday row is ticked Sunday to Thursday at 08:00', async () => {
  const { page, context } = await openEditor(s, { doc: boardOf() });
  try {
    for (const k of ['fri', 'shab', 'week']) {
      await page.click(`[data-add=${k}]`);
      const added = row(page, k, 0);
      assert.equal(
        await page.evaluate(() => {
          const el = document.activeElement;
          return `${el.closest('.pr').getAttribute('data-k')} ${el.getAttribute('data-f')}`;
        }),
        `${k} n`,
      );
      assert.deepEqual(await shown(added), { ...fixedShows('08:00'), warn: NO_NAME });
    }
    const chips = await row(page, 'week', 0)
      .locator('.chip')
      .evaluateAll((els) => els.map((c) => [c.textContent, c.querySelector('input').checked]));
    assert.deepEqual(chips, [
      ['א׳', true],
      ['ב׳', true],
      ['ג׳', true],
      ['ד׳', true],
      ['ה׳', true],
      ['ו׳', false],
    ]);
    const board = await stored(s, page);
    const blank = { n: '', mode: 'fixed', v: '08:00', z: 'shkia', o: 0 };
    assert.deepEqual(board.rows, {
      fri: [blank],
      shab: [blank],
      week: [{ ...blank, days: '01234' }],
    });
  } finally {
    await context.close();
  }
});

test('▲ and ▼ move a row and the focus with it; the first row cannot go up nor the last down', async () => {
  const doc = boardOf({ fri: [fixed('A', '06:00'), fixed('B', '07:00'), fixed('C', '08:00')] });
  const { page, context } = await openEditor(s, { doc });
  try {
    const hidden = (i, attr) =>
      row(page, 'fri', i)
        .locator(`[${attr}]`)
        .evaluate((b) => getComputedStyle(b).visibility === 'hidden');
    assert.deepEqual(
      [
        await hidden(0, 'data-up'),
        await hidden(0, 'data-down'),
        await hidden(2, 'data-up'),
        await hidden(2, 'data-down'),
      ],
      [true, false, false, true],
    );
    // Pressed anyway (by a script), they change nothing and store nothing.
    await row(page, 'fri', 0)
      .locator('[data-up]')
      .evaluate((b) => b.click());
    await row(page, 'fri', 2)
      .locator('[data-down]')
      .evaluate((b) => b.click());
    assert.deepEqual(await drawnNames(page, 'fri'), ['A', 'B', 'C']);
    assert.equal(await page.evaluate(() => EdStore.unsaved()), false);

    const focused = () =>
      page.evaluate(() => {
        const el = document.activeElement;
        const pr = el.closest('.pr');
        return `${pr.querySelector('[data-f="n"]').value} ${el.hasAttribute('data-up') ? '▲' : el.hasAttribute('data-down') ? '▼' : el.tagName}`;
      });
    // The focus stays on the moved row's arrow, or on its other one where
    // that arrow is not shown (the first row's ▲, the last row's ▼).
    const cases = [
      { i: 2, btn: 'data-up', names: ['A', 'C', 'B'], focus: 'C ▲' },
      { i: 1, btn: 'data-up', names: ['C', 'A', 'B'], focus: 'C ▼' },
      { i: 1, btn: 'data-down', names: ['C', 'B', 'A'], focus: 'A ▲' },
      { i: 0, btn: 'data-down', names: ['B', 'C', 'A'], focus: 'C ▼' },
    ];
    for (const c of cases) {
      const what = `${c.i} ${c.btn}`;
      await row(page, 'fri', c.i).locator(`[${c.btn}]`).click();
      assert.deepEqual(await drawnNames(page, 'fri'), c.names, what);
      assert.equal(await focused(), c.focus, `${what}: the focus`);
      const board = await stored(s, page);
      assert.deepEqual(
        board.rows.fri.map((r) => r.n),
        c.names,
        what,
      );
    }
    const times = (await stored(s, page)).rows.fri.map((r) => `${r.n} ${r.v}`);
    assert.deepEqual(times, ['B 07:00', 'C 08:00', 'A 06:00'], 'each row keeps its own time');
  } finally {
    await context.close();
  }
});

test('✕ removes a row at once, and ↩ ביטול puts it back in its place', async () => {
  const doc = boardOf({
    fri: [fixed('A', '06:00'), fixed('B', '07:00'), fixed('C', '08:00')],
    week: [fixed('X', '06:00', '012'), rel('Y', 'netz', 5, '135'), fixed('Z', '20:00', '4')],
  });
  const { page, context } = await openEditor(s, { doc });
  try {
    for (const [k, i] of [
      ['fri', 1],
      ['week', 1],
      ['fri', 2],
      ['week', 0],
    ]) {
      const before = await page.evaluate((key) => structuredClone(Editor.doc().rows[key]), k);
      await row(page, k, i).locator('[data-rm]').click();
      assert.deepEqual(await toast(page), {
        text: 'השורה נמחקה.',
        bad: false,
        buttons: ['↩ ביטול'],
      });
      const without = before.filter((_, j) => j !== i);
      assert.deepEqual((await stored(s, page)).rows[k], without, `${k} ${i} removed`);
      assert.deepEqual(
        await drawnNames(page, k),
        without.map((r) => r.n),
      );
      await page.click('#toastBtns button');
      assert.equal(await toast(page), null);
      assert.deepEqual((await stored(s, page)).rows[k], before, `${k} ${i} back`);
      assert.deepEqual(
        await drawnNames(page, k),
        before.map((r) => r.n),
      );
    }
    // The counted row came back counted, with its days and computed time.
    assert.deepEqual(await shown(row(page, 'week', 1)), {
      ...relShows('5', '1', 'netz', '05:40', 'הנץ החמה 05:34 + 5 דק׳, מעוגל ל-05:40'),
    });
  } finally {
    await context.close();
  }
});

test('limits: 12 rows on Friday and on Shabbat, 10 on weekdays, for adding and for undo', async () => {
  const many = (n, days) => Array.from({ length: n }, (_, j) => fixed(`r${j}`, '08:00', days));
  const lists = [
    { k: 'fri', limit: 12 },
    { k: 'shab', limit: 12 },
    { k: 'week', limit: 10, days: '01234' },
  ];
  const doc = boardOf({
    fri: many(11),
    shab: many(11),
    week: many(9, '01234'),
  });
  const { page, context } = await openEditor(s, { doc });
  try {
    for (const { k, limit } of lists) {
      const full = `אפשר עד ${limit} שורות כאן.`;
      const count = () => page.locator(`#r_${k} .pr`).count();
      await hideToast(page);
      await page.click(`[data-add=${k}]`);
      assert.equal(await count(), limit, k);
      assert.equal(await toast(page), null);
      await page.click(`[data-add=${k}]`);
      assert.deepEqual(await toast(page), { text: full, bad: true, buttons: [] }, k);
      assert.equal(await count(), limit, `${k}: nothing added at the limit`);
      assert.equal((await stored(s, page)).rows[k].length, limit);

      // A row deleted, the list filled again while the toast still offers
      // the undo, then the undo: refused.
      await row(page, k, 0).locator('[data-rm]').click();
      await page.click(`[data-add=${k}]`);
      await page.click('#toastBtns button');
      assert.deepEqual(await toast(page), { text: full, bad: true, buttons: [] }, `${k}: undo`);
      assert.equal(await count(), limit);
      const board = await stored(s, page);
      assert.equal(board.rows[k].length, limit);
      assert.equal(board.rows[k][0].n, 'r1', `${k}: the deleted row stays deleted`);
    }
  } finally {
    await context.close();
  }
});

test('the minutes are a size: a minus typed in them never turns before into after', async () => {
  const doc = boardOf({
    shab: [rel('before', 'shkia', -15), rel('after', 'candle', 10)],
  });
  const { page, context } = await openEditor(s, { doc });
  try {
    const cases = [
      { i: 0, type: '-5', abs: '5', dir: '-1', o: -5 },
      { i: 1, type: '-5', abs: '5', dir: '1', o: 5 },
      // No minutes at all say nothing of the direction: the next minutes
      // typed are still before.
      { i: 0, type: '-', abs: '0', dir: '-1', o: 0 },
      { i: 0, type: '20', abs: '20', dir: '-1', o: -20 },
      { i: 1, type: '0', abs: '0', dir: '1', o: 0 },
      { i: 1, type: '7', abs: '7', dir: '1', o: 7 },
    ];
    for (const c of cases) {
      const el = row(page, 'shab', c.i);
      await field(el, 'abs').click();
      await page.keyboard.press('Control+A');
      await page.keyboard.type(c.type);
      await page.keyboard.press('Tab');
      const what = `${c.i}: ${c.type}`;
      const now = await shown(el);
      assert.deepEqual([now.abs, now.dir], [c.abs, c.dir], what);
      const board = await stored(s, page);
      assert.equal(board.rows.shab[c.i].o, c.o, what);
    }
  } finally {
    await context.close();
  }
});

test('warnings: a row with no name, a weekday row with no day ticked', async () => {
  const doc = boardOf({
    fri: [fixed('', '18:00'), fixed('  ', '18:30'), fixed('קבלת שבת', '19:00')],
    week: [fixed('שחרית', '06:30', ''), fixed('', '07:00', ''), fixed('מנחה', '13:00', '4')],
  });
  const { page, context } = await openEditor(s, { doc });
  try {
    const warns = (k) =>
      page.$$eval(`#r_${k} .pr .warn`, (els) => els.map((w) => (w.hidden ? '' : w.textContent)));
    assert.deepEqual(await warns('fri'), [NO_NAME, NO_NAME, '']);
    assert.deepEqual(await warns('week'), [NO_DAY, NO_NAME, '']);
    // They follow what is typed and ticked, at once.
    await field(row(page, 'fri', 0), 'n').click();
    await page.keyboard.type('ערבית');
    assert.deepEqual(await warns('fri'), ['', NO_NAME, '']);
    await page.keyboard.press('Control+A');
    await page.keyboard.press('Backspace');
    assert.deepEqual(await warns('fri'), [NO_NAME, NO_NAME, '']);
    await row(page, 'week', 0).locator('[data-day="3"]').check();
    assert.deepEqual(await warns('week'), ['', NO_NAME, '']);
    await row(page, 'week', 2).locator('[data-day="4"]').uncheck();
    assert.deepEqual(await warns('week'), ['', NO_NAME, NO_DAY]);
    const board = await stored(s, page);
    assert.deepEqual(
      board.rows.week.map((r) => r.days),
      ['3', '', ''],
    );
  } finally {
    await context.close();
  }
});
