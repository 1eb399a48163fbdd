// A full board on the real screen: a Shabbat of twelve prayers, a Friday of
// eleven, every halachic time with the day's page of the Talmud, and a long
// announcement, in landscape and portrait windows from 1280 x 1024 to 4K.
// What would not fit its box is shrunk, its spacing with it, so that no row
// and no line is cut off, and to the largest size at which it fits, not
// smaller.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { ALL_TILES, session, board, shot } = require('./screen-lib');

let s;
test.before(async () => {
  s = await session();
});
test.after(async () => {
  await s.close();
});

const SIZES = [
  [1366, 768],
  [1280, 1024],
  [1920, 1080],
  [3840, 2160],
  [1080, 1920],
  [768, 1366],
];

const fixed = (names, from) =>
  names.map((n, i) => ({ n, v: `${String(from + i).padStart(2, '0')}:${i % 2 ? '30' : '15'}` }));

function fullBoard() {
  const text = 'הקידוש יתקיים לאחר תפילת שחרית באולם הגדול, כל הקהל מוזמן להשתתף ולשמוח בשמחתם. ';
  return board({
    settings: {
      shul: 'בית הכנסת "אהל יצחק"',
      sub: 'נוסח אשכנז · רחוב הרב קוק 12, ירושלים',
      tiles: ALL_TILES,
      daf: 'z',
      prayTitle: 'זמני התפילות בבית הכנסת',
    },
    rows: {
      shab: fixed(
        [
          'שחרית ותיקין',
          'שחרית מניין ראשון',
          'שחרית מניין שני',
          'שיעור בפרשת השבוע',
          'מנחה גדולה',
          'שיעור דף יומי',
          'תהילים לילדים',
          'מנחה',
          'סעודה שלישית',
          'ערבית מוצאי שבת',
          'ערבית מניין שני',
          'מלווה מלכה',
        ],
        6,
      ),
      fri: ['שיר השירים', 'מנחה מניין ראשון', 'מנחה מניין שני', 'ערבית', 'שיעור', 'אבות ובנים'].map(
        (n, i) => ({ n, mode: 'rel', z: 'candle', o: 5 + i * 15 }),
      ),
      week: ['שחרית ותיקין', 'שחרית', 'שחרית ב׳', 'מנחה גדולה'].map((n, i) => ({
        n,
        v: `${String(5 + i * 2).padStart(2, '0')}:10`,
        days: '012345',
      })),
    },
    slides: [
      {
        k: 'mazal',
        title: 'מזל טוב למשפחת כהן לרגל בר המצווה של בנם יוסף',
        text: text.repeat(4).trim(),
        sub: 'בברכת מזל טוב מכל הקהילה',
      },
    ],
  });
}

// What of the board is cut off: each list whose rows run out of it, with the
// rows that do, and each announcement whose parts run out of it.
function cutOff(page) {
  return page.evaluate(() => {
    const out = [];
    for (const id of ['sPray', 'sZ']) {
      const list = document.getElementById(id);
      const box = list.getBoundingClientRect();
      Array.from(list.children).forEach((li) => {
        const r = li.getBoundingClientRect();
        if (r.top < box.top - 1 || r.bottom > box.bottom + 1)
          out.push(`${id}: ${li.querySelector('.s-n').firstChild.textContent}`);
      });
    }
    document.querySelectorAll('#sMid .s-item').forEach((item, n) => {
      if (item.scrollHeight > item.clientHeight + 1) out.push(`announcement ${n}`);
    });
    return out;
  });
}

// Each part that was shrunk, with its factor and whether it would still fit
// a little larger (the factor is put back after).
function shrunk(page) {
  return page.evaluate(() =>
    Array.from(document.querySelectorAll('#sPray, #sZ, #sMid .s-item'))
      .filter((el) => el.style.getPropertyValue('--k') !== '')
      .map((el) => {
        const k = el.style.getPropertyValue('--k');
        el.style.setProperty('--k', String(Number(k) + 0.03));
        const fitsLarger = el.scrollHeight <= el.clientHeight + 1;
        el.style.setProperty('--k', k);
        return { part: el.id || `announcement ${el.dataset.i}`, k, fitsLarger };
      }),
  );
}

const MOMENTS = [
  { name: 'friday', at: '2026-03-27T17:45:00+03:00' },
  { name: 'shabbat', at: '2026-03-28T10:00:00+03:00' },
  { name: 'tuesday', at: '2026-03-24T10:00:00+02:00' },
];

// Opens the full board at every moment in every window and gathers what
// `faultsOf(page)` finds, each said with its moment and window.
async function everyWindow(faultsOf, shots) {
  await s.save(fullBoard());
  const faults = [];
  for (const [width, height] of SIZES) {
    for (const m of MOMENTS) {
      const { page, context, errors } = await s.open({ at: m.at, width, height });
      try {
        const what = `${m.name} ${width}x${height}`;
        for (const fault of await faultsOf(page)) faults.push(`${what}: ${fault}`);
        if (shots) await shot(page, `screen-full-${m.name}-${width}x${height}`);
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    }
  }
  return faults;
}

test('a full board: no row of a list and no line of an announcement is cut off', async () => {
  const faults = await everyWindow(
    async (page) => (await cutOff(page)).map((part) => `${part} is cut off`),
    true,
  );
  assert.deepEqual(faults, []);
});

test('a full board: what is shrunk is shrunk no more than it needs', async () => {
  const faults = await everyWindow(async (page) =>
    (await shrunk(page))
      .filter((part) => part.fitsLarger)
      .map((part) => `${part.part} at ${part.k} fits larger`),
  );
  assert.deepEqual(faults, []);
});
