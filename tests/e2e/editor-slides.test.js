// The editor's announcements in the real program and chromium, on a held
// clock: adding one, every field reaching the board, kinds, shown or not,
// deleting with undo at the old place, the limit of 60 for adding and for
// undo, the warnings of announcements that can never show, and a schedule
// with no day ticked.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { session, slideItems, sectionsDrawn } = require('./screen-lib');
const {
  openEditor,
  stored,
  slide,
  field,
  toast,
  hideToast,
  note,
  boardOf,
} = require('./editor-lib');

const FULL = 'אפשר עד 60 מודעות.';
const DELETED = 'המודעה נמחקה.';
const WARN_EMPTY = 'בלי כותרת ובלי טקסט המודעה לא מופיעה על המסך.';
const WARN_DATES = 'תאריך הסיום לפני תאריך ההתחלה: המודעה לא תופיע.';
const WARN_HOURS = 'שעת ההתחלה שווה לשעת הסיום: המודעה לא תופיע.';

let s;
test.before(async () => {
  s = await session();
});
test.after(async () => {
  await s.close();
});

const ids = (board) => board.slides.map((x) => x.id);
const drawnTitles = (page) =>
  page.$$eval('#slides .sl [data-f="title"]', (els) => els.map((e) => e.value));
const warnings = (page) =>
  page.$$eval('#slides .sl .warn', (els) => els.map((w) => (w.hidden ? '' : w.textContent)));

test('a new announcement: the focus in its title, a message shown every day', async () => {
  const { page, context, errors } = await openEditor(s, { doc: boardOf() });
  try {
    assert.equal(
      await page.textContent('#slides'),
      'אין עדיין מודעות. בלי מודעות מוצג שם בית הכנסת והתאריך.',
    );
    await page.click('#addSlide');
    assert.equal(await page.locator('#slides .sl').count(), 1);
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute('data-f')), 'title');
    assert.deepEqual(await warnings(page), [WARN_EMPTY]);
    await page.keyboard.type('קידוש');
    assert.deepEqual(await warnings(page), ['']);
    const board = await stored(s, page);
    assert.equal(board.slides.length, 1);
    const { id, ...rest } = board.slides[0];
    assert.match(id, /^[0-9a-z]{8,}$/);
    assert.deepEqual(rest, {
      k: 'msg',
      title: 'קידוש',
      text: '',
      sub: '',
      on: true,
      from: '',
      to: '',
      days: '0123456',
      t1: '',
      t2: '',
    });
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('every field of an announcement reaches the board, kept under its id', async () => {
  const doc = boardOf({ slides: [note('a'), note('b', { title: 'שנייה' })] });
  const { page, context } = await openEditor(s, { doc });
  try {
    const kinds = await field(slide(page, 1), 'k').evaluate((sel) =>
      [...sel.options].map((o) => [o.value, o.textContent]),
    );
    assert.deepEqual(kinds, [
      ['msg', '📢 הודעה'],
      ['mazal', '🎉 מזל טוב'],
      ['shiur', '📖 שיעור'],
      ['ilui', '🕯️ לעילוי נשמת'],
      ['thanks', '💛 תודה'],
    ]);
    const el = slide(page, 1);
    const type = (f, text) => async () => {
      await field(el, f).click();
      await page.keyboard.press('Control+A');
      await page.keyboard.type(text);
      await page.keyboard.press('Tab');
    };
    // Each step, and the members it changes.
    const steps = [
      { name: 'kind', run: () => field(el, 'k').selectOption('mazal'), want: { k: 'mazal' } },
      { name: 'title', run: type('title', 'בר מצווה'), want: { title: 'בר מצווה' } },
      {
        name: 'text',
        run: type('text', 'לנועם <b>ולמשפחה</b> & "כולם"'),
        want: { text: 'לנועם <b>ולמשפחה</b> & "כולם"' },
      },
      { name: 'sub', run: type('sub', 'קידוש אחרי התפילה'), want: { sub: 'קידוש אחרי התפילה' } },
      {
        name: 'from',
        run: () => field(el, 'from').fill('2025-06-20'),
        want: { from: '2025-06-20' },
      },
      { name: 'to', run: () => field(el, 'to').fill('2025-06-22'), want: { to: '2025-06-22' } },
      {
        name: 'a day off',
        run: () => el.locator('[data-day="6"]').uncheck(),
        want: { days: '012345' },
      },
      {
        name: 'a day on again',
        run: () => el.locator('[data-day="6"]').check(),
        want: { days: '0123456' },
      },
      { name: 'from an hour', run: type('t1', '0815'), want: { t1: '08:15' } },
      { name: 'to an hour', run: type('t2', '23'), want: { t2: '23:00' } },
      { name: 'not shown', run: () => field(el, 'on').uncheck(), want: { on: false } },
    ];
    let want = {
      ...note('b', { title: 'שנייה' }),
      sub: '',
      on: true,
      from: '',
      to: '',
      days: '0123456',
      t1: '',
      t2: '',
    };
    for (const step of steps) {
      await step.run();
      want = { ...want, ...step.want };
      const board = await stored(s, page);
      assert.deepEqual(board.slides[1], want, step.name);
      assert.equal(board.slides[0].title, 'מודעה a', `${step.name}: the other one is untouched`);
    }
    assert.equal(await el.evaluate((e) => e.classList.contains('off')), true);
    await field(el, 'on').check();
    assert.equal(await el.evaluate((e) => e.classList.contains('off')), false);
    assert.equal((await stored(s, page)).slides[1].on, true);
    // The text with markup in it is shown as typed, in the editor and after
    // a reload.
    await page.reload();
    await sectionsDrawn(page);
    assert.equal(await field(slide(page, 1), 'text').inputValue(), 'לנועם <b>ולמשפחה</b> & "כולם"');
    assert.equal(await page.locator('#slides b').count(), 0);
  } finally {
    await context.close();
  }
});

test('✕ then ↩ ביטול puts the announcement back at its old place, whole', async () => {
  const doc = boardOf({
    slides: [
      note('a'),
      note('b', { k: 'shiur', text: 'דף יומי', t1: '20:00', t2: '21:00', days: '135' }),
      note('c'),
      note('d'),
    ],
  });
  const { page, context } = await openEditor(s, { doc });
  try {
    const whole = await page.evaluate(() => structuredClone(Editor.doc().slides));
    const cases = [
      // [index deleted, what is done before the undo, the order after it]
      { i: 1, before: null, after: ['a', 'b', 'c', 'd'] },
      { i: 3, before: null, after: ['a', 'b', 'c', 'd'] },
      { i: 0, before: null, after: ['a', 'b', 'c', 'd'] },
      // The list changed meanwhile: the undo puts it back at the same index.
      {
        i: 1,
        before: async () => slide(page, 0).locator('[data-down]').click(),
        after: ['c', 'b', 'a', 'd'],
      },
    ];
    for (const c of cases) {
      const before = await page.evaluate(() => Editor.doc().slides.map((x) => x.id));
      await slide(page, c.i).locator('[data-rm]').click();
      assert.deepEqual(await toast(page), { text: DELETED, bad: false, buttons: ['↩ ביטול'] });
      const without = before.filter((_, j) => j !== c.i);
      assert.deepEqual(ids(await stored(s, page)), without, `${c.i}: removed`);
      if (c.before) await c.before();
      await page.click('#toastBtns button');
      const board = await stored(s, page);
      assert.deepEqual(ids(board), c.after, `${c.i}: back`);
      const back = board.slides.find((x) => x.id === before[c.i]);
      assert.deepEqual(
        back,
        whole.find((x) => x.id === before[c.i]),
        `${c.i}: whole`,
      );
      assert.deepEqual(
        await drawnTitles(page),
        board.slides.map((x) => x.title),
      );
    }
  } finally {
    await context.close();
  }
});

test('60 announcements at most: adding refuses, and so does an undo once the list is full again', async () => {
  const sixty = Array.from({ length: 60 }, (_, j) => note(`s${j}`, { text: 'א'.repeat(40) }));
  const { page, context } = await openEditor(s, { doc: boardOf({ slides: sixty }) });
  try {
    const count = () => page.locator('#slides .sl').count();
    await page.click('#addSlide');
    assert.deepEqual(await toast(page), { text: FULL, bad: true, buttons: [] });
    assert.equal(await count(), 60);
    assert.equal(await page.evaluate(() => EdStore.unsaved()), false, 'nothing to store');

    await hideToast(page);
    await slide(page, 5).locator('[data-rm]').click();
    assert.equal(await count(), 59);
    await page.click('#addSlide');
    assert.equal(await count(), 60);
    await page.click('#toastBtns button');
    assert.deepEqual(await toast(page), { text: FULL, bad: true, buttons: [] });
    assert.equal(await count(), 60);
    const board = await stored(s, page);
    assert.equal(board.slides.length, 60);
    assert.equal(ids(board).includes('s5'), false, 'the deleted one stays deleted');
    assert.equal(board.slides[59].title, '', 'the new one is kept');
  } finally {
    await context.close();
  }
});

test('warnings: no title and no text, an end date before the start, equal hours', async () => {
  const doc = boardOf({
    slides: [
      note('empty', { title: '', text: '' }),
      note('blank', { title: '  ', text: '\n ' }),
      note('text', { title: '', text: 'רק טקסט' }),
      note('dates', { from: '2025-06-20', to: '2025-06-19' }),
      note('day', { from: '2025-06-20', to: '2025-06-20' }),
      note('hours', { t1: '20:00', t2: '20:00' }),
      note('open', { t1: '20:00', t2: '' }),
      note('night', { t1: '22:00', t2: '02:00' }),
    ],
  });
  const { page, context } = await openEditor(s, { doc });
  try {
    assert.deepEqual(await warnings(page), [
      WARN_EMPTY,
      WARN_EMPTY,
      '',
      WARN_DATES,
      '',
      WARN_HOURS,
      '',
      '',
    ]);
    // They follow the edits at once.
    await field(slide(page, 0), 'text').click();
    await page.keyboard.type('x');
    await field(slide(page, 3), 'to').fill('2025-06-21');
    await field(slide(page, 5), 't2').click();
    await page.keyboard.press('Control+A');
    await page.keyboard.type('2030');
    await page.keyboard.press('Tab');
    await field(slide(page, 6), 't2').click();
    await page.keyboard.type('20');
    await page.keyboard.press('Tab');
    assert.deepEqual(await warnings(page), ['', WARN_EMPTY, '', '', '', '', WARN_HOURS, '']);
    const board = await stored(s, page);
    assert.deepEqual(
      board.slides.map((x) => [x.text, x.to, x.t2]).filter((_, j) => [0, 3, 5, 6].includes(j)),
      [
        ['x', '', ''],
        ['', '2025-06-21', ''],
        ['', '', '20:30'],
        ['', '', '20:00'],
      ],
    );
  } finally {
    await context.close();
  }
});

test('no day ticked: stored as no days, which shows the announcement every day', async () => {
  const doc = boardOf({ slides: [note('a', { title: 'כל יום', days: '3' })] });
  const { page, context } = await openEditor(s, { doc });
  try {
    await slide(page, 0).locator('[data-day="3"]').uncheck();
    const board = await stored(s, page);
    assert.equal(board.slides[0].days, '');
    assert.equal(await page.locator('#slides .chip input:checked').count(), 0);
    // The clock is on a Wednesday; the preview shows the announcement.
    const frame = await (await page.waitForSelector('#pv[src]')).contentFrame();
    await frame.waitForFunction(() => document.querySelector('#sMid .s-item') !== null);
    assert.deepEqual(
      (await slideItems(frame)).map((x) => x.title),
      ['כל יום'],
    );
  } finally {
    await context.close();
  }
});
