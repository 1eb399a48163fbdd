// The day's page of the Talmud in the real program and chromium, with the
// page's clock held: as the last line of the halachic times, in the reading
// line, off, at the place's midnight, in a small window, and chosen in the
// settings dialog, from there reaching the stored board and the preview.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { until } = require('./lib');
const { ALL_TILES, session, board, listRows, shot } = require('./screen-lib');

const DAF = 'דף יומי';

let s;
test.before(async () => {
  s = await session();
});
test.after(async () => {
  await s.close();
});

async function jump(page, at) {
  await page.clock.pauseAt(new Date(at));
  await page.clock.runFor(1100);
}

const lineParts = (frame) =>
  frame.$$eval('#sPar > span', (spans) => spans.map((x) => x.textContent));

// The stored board's settings once `ok` holds for them (or the last read).
async function storedSettings(ok) {
  let last = null;
  await until(async () => {
    const r = await s.app.api('/api/state');
    last = JSON.parse(r.body).data.settings;
    return ok(last);
  }, 5000);
  return last;
}

test('the page shows as the last line of the halachic times, never marked as a time', async () => {
  await s.save(board({ settings: { daf: 'z' } }));
  const { page, context, errors } = await s.open({ at: '2025-06-20T03:00:00+03:00' });
  try {
    const cases = [
      // Before dawn, in the morning, and after the last time of the day.
      ['2025-06-20T03:00:00+03:00', 'עבודה זרה ב׳', 'next'],
      ['2025-06-20T09:00:00+03:00', 'עבודה זרה ב׳', 'next'],
      ['2025-06-20T23:30:00+03:00', 'עבודה זרה ב׳', 'past'],
      // The next page from the place's midnight on.
      ['2025-06-21T00:00:30+03:00', 'עבודה זרה ג׳', 'next'],
    ];
    for (const [at, text, firstTimes] of cases) {
      await jump(page, at);
      const rows = await listRows(page, 'sZ');
      assert.equal(rows.length, 12, at);
      assert.deepEqual(rows[11], { n: DAF, cd: '', t: text, mark: '' }, at);
      assert.ok(
        rows.slice(0, 11).some((r) => r.mark === firstTimes),
        `${at}: the times are still marked`,
      );
      assert.ok(!(await page.textContent('#sPar')).includes(DAF), at);
    }
    await shot(page, 'daf-times');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('the page joins the reading line, and shows nowhere when off', async () => {
  await s.save(board({ settings: { daf: 'line' } }));
  const { page, context, errors } = await s.open({ at: '2025-06-21T10:00:00+03:00' });
  try {
    assert.deepEqual(await lineParts(page), [
      'פרשת שלח',
      'מברכים חודש תמוז',
      `${DAF}: עבודה זרה ג׳`,
    ]);
    const rows = await listRows(page, 'sZ');
    assert.equal(rows.length, 11);
    assert.ok(rows.every((r) => r.n !== DAF));
    await shot(page, 'daf-line');

    await s.save(board({ settings: { daf: '' } }));
    await page.evaluate(() => window.__refresh());
    await page.waitForFunction(() => !document.querySelector('#sPar').textContent.includes('יומי'));
    assert.deepEqual(await lineParts(page), ['פרשת שלח', 'מברכים חודש תמוז']);
    assert.equal((await listRows(page, 'sZ')).length, 11);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

// [width, height, tiles]: a landscape window with every time chosen, and
// portrait screens with the times of a new board.
const WINDOWS = [
  [1280, 600, ALL_TILES],
  [1024, 768, ALL_TILES],
  [1080, 1920, undefined],
  [720, 1280, undefined],
];

test('the lines of the times shrink to fit with the page line, which stays whole', async () => {
  for (const [width, height, tiles] of WINDOWS) {
    await s.save(board({ settings: { daf: 'z', tiles } }));
    const { page, context, errors } = await s.open({
      at: '2025-06-20T09:00:00+03:00',
      width,
      height,
    });
    try {
      const box = await page.$eval('#sZ', (list) => {
        const last = list.lastElementChild.getBoundingClientRect();
        const all = list.getBoundingClientRect();
        return {
          rows: list.children.length,
          text: list.lastElementChild.textContent,
          inside: last.top >= all.top && last.bottom <= all.bottom + 1,
          wide: last.left >= all.left - 1 && last.right <= all.right + 1,
        };
      });
      await shot(page, `daf-times-${width}x${height}`);
      assert.deepEqual(
        box,
        {
          rows: tiles ? tiles.length + 1 : 12,
          text: `${DAF}עבודה זרה ב׳`,
          inside: true,
          wide: true,
        },
        `${width}x${height}`,
      );
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  }
});

test('the choice in the settings dialog is stored and reaches the preview', async () => {
  await s.app.api('/api/accept', { method: 'POST', body: '{}' });
  await s.save(board());
  const { page, context, errors } = await s.open({
    query: '',
    at: '2025-06-20T09:00:00+03:00',
    wait: null,
  });
  try {
    const preview = page.frameLocator('#pv');
    await preview.locator('#sZ li').first().waitFor();
    const frame = page.frame({ url: /preview=1/ });

    await page.click('#setBtn');
    const select = page.getByLabel(DAF, { exact: true });
    assert.deepEqual(
      await select.evaluate((el) => ({
        id: el.id,
        value: el.value,
        options: [...el.options].map((o) => [o.value, o.textContent]),
        // It stands in the group of the halachic times, right after the
        // boxes of the times.
        afterTiles: el.closest('div.grid2').previousElementSibling.id,
      })),
      {
        id: 'sDaf',
        value: '',
        options: [
          ['', 'לא להראות'],
          ['z', 'בזמני היום'],
          ['line', 'בשורת הפרשה'],
        ],
        afterTiles: 'sTiles',
      },
    );
    await shot(page, 'daf-settings');

    // Chosen and saved: stored, and drawn by the preview after the store.
    await select.selectOption('line');
    await page.click('#sSave');
    await page.clock.runFor(500);
    assert.equal((await storedSettings((x) => x.daf === 'line')).daf, 'line');
    await frame.waitForFunction(() => document.querySelector('#sPar').textContent.includes('יומי'));
    assert.deepEqual(await lineParts(frame), ['פרשת שלח', `${DAF}: עבודה זרה ב׳`]);

    // Opened again and changed to the halachic times.
    await page.click('#setBtn');
    assert.equal(await select.inputValue(), 'line');
    await select.selectOption('z');
    await page.click('#sSave');
    await page.clock.runFor(500);
    assert.equal((await storedSettings((x) => x.daf === 'z')).daf, 'z');
    await frame.waitForFunction(() =>
      document.querySelector('#sZ').lastElementChild.textContent.startsWith('דף יומי'),
    );
    assert.deepEqual((await listRows(frame, 'sZ')).at(-1), {
      n: DAF,
      cd: '',
      t: 'עבודה זרה ב׳',
      mark: '',
    });
    assert.deepEqual(await lineParts(frame), ['פרשת שלח']);

    // A choice left with "ביטול" changes nothing.
    await page.click('#setBtn');
    await select.selectOption('');
    await page.click('#setDlg .foot [data-close="setDlg"]');
    await page.clock.runFor(500);
    assert.equal((await storedSettings(() => true)).daf, 'z');
    assert.equal((await listRows(frame, 'sZ')).at(-1).n, DAF);
    // Opened again, it shows the stored choice, not the one left.
    await page.click('#setBtn');
    assert.equal(await select.inputValue(), 'z');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});
