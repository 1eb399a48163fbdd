// The weekly sheet through the program's own routes, read by real readers:
// /api/pdf printed by Debian's chromium and read by poppler, the print page
// of a job in chromium, and /api/docx read by python-docx and converted by
// LibreOffice. The Jerusalem week of 20-21 June 2025: candle lighting 19:07,
// the end of Shabbat 20:31, Rabbeinu Tam 21:00. Page 1 of each PDF is kept
// under test-output/sheet/.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { session, board, BASE } = require('./screen-lib');
const { until } = require('./lib');
const {
  page: scripts,
  pdfPages,
  pdfText,
  pdfPicture,
  readDocx,
  docxToPdf,
  largestBoard,
} = require('./sheet-lib');
const { printingBrowser, realChromium } = require('./pdf-lib');

const WED = '2025-06-18';
// Hanukkah with Rosh Chodesh Tevet: the most notes a week's days have.
const HANUKKAH = '2024-12-31';
const A4 = { width: 595, height: 842 };
const SIX = (t) => Array(6).fill(t).join(' ');
const WELCOME = {
  id: 'w',
  title: 'ברוכים הבאים',
  text: 'נא לשמור על קדושת בית הכנסת ועל השקט בזמן התפילה',
};

let s;
let logo;
test.before(async () => {
  s = await session();
  printingBrowser(s.h, realChromium);
  logo = await s.upload('image/png', await s.picture('לוגו', { width: 300, height: 200 }));
});
test.after(async () => {
  await s.close();
});

const docs = () => path.join(s.h.home, 'Documents', 'Melvora');

async function post(route, body) {
  const r = await s.app.api(route, { method: 'POST', body: JSON.stringify(body) });
  return { status: r.status, reply: JSON.parse(r.body) };
}

function isA4(info, what) {
  assert.equal(info.pages, 1, `${what}: one page`);
  assert.ok(Math.abs(info.width - A4.width) < 1, `${what}: A4 width ${info.width}`);
  assert.ok(Math.abs(info.height - A4.height) < 1, `${what}: A4 height ${info.height}`);
}

test('/api/pdf of the Jerusalem week: one A4 page with the week’s times', async () => {
  const doc = board({ settings: { logo, sub: 'רחוב הרב קוק 5 · נוסח ספרד' }, slides: [WELCOME] });
  const { status, reply } = await post('/api/pdf', {
    name: 'דף השבוע',
    data: { doc, date: WED },
    parts: ['week'],
  });
  assert.equal(status, 200, JSON.stringify(reply));
  assert.equal(reply.path, path.join(docs(), 'דף השבוע.pdf'));
  pdfPicture(reply.path, 'week-jerusalem');
  isA4(pdfPages(reply.path), 'the week');
  const text = pdfText(reply.path);
  for (const part of [
    'הדלקת נרות 19:07',
    'צאת השבת 20:31',
    'רבנו תם 21:00',
    'פרשת שלח',
    'מברכים חודש תמוז',
    'רחוב הרב קוק',
    'נוסח ספרד',
    `שחרית ${SIX('06:30')} 08:00`,
    'מנחה 19:30 19:30 19:30 19:30 19:30 — 19:05',
    'מנחה וקבלת שבת — — — — — 19:20 —',
    `ערבית מוצאי שבת ${SIX('—')} 20:31`,
    'שקיעה 19:46 19:46 19:46 19:47 19:47 19:47 19:47',
    'ברוכים הבאים',
  ])
    assert.ok(text.includes(part), `${part} in: ${text}`);
  // The saved file is handed to the user's viewer.
  const opened = await s.h.settled(1);
  assert.deepEqual(opened.at(-1), { prog: 'xdg-open', args: [reply.path] });
});

// Opens the print page of a job made by /api/print, without printing it:
// the job is read from the address the program opened its window on.
async function kitPage(data) {
  const before = s.h.records().length;
  const { status } = await post('/api/print', { data, parts: ['week'] });
  assert.equal(status, 200);
  await until(() => s.h.records().length > before);
  const start = s.h
    .records()
    .filter((r) => r.args[0].startsWith('--app='))
    .at(-1);
  const app = /^--app=(http:\/\/127\.0\.0\.1:\d+\/kit\?auto=1&job=([0-9a-f]{20}))$/.exec(
    start.args[0],
  );
  assert.ok(app, start.args[0]);
  const context = await s.browser.newContext({ viewport: { width: 1000, height: 800 } });
  const p = await context.newPage();
  const errors = [];
  p.on('pageerror', (e) => errors.push(e.message));
  await p.goto(`${BASE}/kit?job=${app[2]}`);
  await p.waitForSelector('.wk-credit');
  await p.evaluate(() => document.fonts.ready);
  return { page: p, context, errors };
}

// What of the sheet the page box cuts off: the parts reaching past its
// padding, in CSS pixels, and lines of text clipped inside their box.
function clipped(p) {
  return p.evaluate(() => {
    const wk = document.querySelector('.wk');
    const box = wk.getBoundingClientRect();
    const bottom = box.bottom - parseFloat(getComputedStyle(wk).paddingBottom);
    const out = [];
    for (const el of wk.children) {
      const r = el.getBoundingClientRect();
      if (r.bottom > bottom + 0.5 || r.left < box.left - 0.5 || r.right > box.right + 0.5)
        out.push(`${el.className || el.tagName}: ${Math.round(r.bottom - bottom)}px`);
    }
    // A name or title cut at its two lines is meant; a table cell or a row
    // running out of its table is not.
    for (const table of wk.querySelectorAll('table'))
      if (table.scrollWidth > table.clientWidth + 1) out.push('a table is too wide');
    return out;
  });
}

test('the print page of a job: the sheet of the week asked for, nothing cut off', async () => {
  // [what, data, a text the page shows]
  const cases = [
    ['a new board', { doc: board(), date: WED }, 'הדלקת נרות19:07'],
    ['the week after', { doc: board(), date: '2025-06-25' }, 'פרשת קרח'],
    ['the largest board', { doc: largestBoard({ logo }), date: HANUKKAH }, 'פרשת ויגש'],
    ['no data', null, 'בית הכנסת'],
  ];
  for (const [what, data, shown] of cases) {
    const { page: p, context, errors } = await kitPage(data);
    try {
      assert.ok((await p.title()).startsWith('לוח השבוע · '), what);
      assert.ok((await p.textContent('.wk')).includes(shown), `${what}: ${shown}`);
      assert.deepEqual(await clipped(p), [], what);
      assert.deepEqual(errors, [], what);
    } finally {
      await context.close();
    }
  }
});

test('the largest board the limits allow is still one page, its type shrunk', async () => {
  const doc = largestBoard({ logo });
  const { status, reply } = await post('/api/pdf', {
    name: 'לוח גדול',
    data: { doc, date: HANUKKAH },
    parts: ['week'],
  });
  assert.equal(status, 200, JSON.stringify(reply));
  pdfPicture(reply.path, 'week-largest');
  isA4(pdfPages(reply.path), 'the largest board');
  const text = pdfText(reply.path);
  // A number inside Hebrew words comes out of the reader without its
  // spaces, so these are looked for without spaces.
  const flat = text.replace(/ /g, '');
  // Every prayer row and the sixth announcement made it onto the page.
  assert.ok(flat.includes('שבת12שיעורתורהותפילה'), text);
  assert.ok(flat.includes('כותרתארוכהמאודשלמודעהמספר5'), text);
  assert.ok(!flat.includes('מודעהמספר6'), 'at most six announcements');
  assert.ok(text.includes('חנוכה') && text.includes('ראש חודש'), 'the notes of the days');
});

test('/api/docx of the week: python-docx reads it, LibreOffice prints it', async () => {
  const doc = board({ settings: { sub: 'רחוב הרב קוק 5' }, slides: [WELCOME] });
  const week = scripts.Core.weekDoc(doc, WED);
  const { status, reply } = await post('/api/docx', { name: 'דף השבוע', doc: week });
  assert.equal(status, 200, JSON.stringify(reply));
  assert.equal(reply.path, path.join(docs(), 'דף השבוע.docx'));
  const read = readDocx(reply.path);
  assert.equal(read.title, 'לוח השבוע · בית הכנסת · פרשת שלח');
  assert.equal(read.creator, 'Melvora · Zevrani');
  assert.deepEqual(read.page, [11906, 16838]);
  assert.deepEqual(read.margins, [850, 850, 850, 850]);
  assert.equal(read.footer, 'הופק בתוכנת Melvora · נבנה ע״י פרדלו');
  const paras = read.body.filter((b) => 'p' in b && b.p).map((b) => b.p);
  assert.deepEqual(paras, [
    'בית הכנסת',
    'רחוב הרב קוק 5',
    'ירושלים',
    'פרשת שלח · מברכים חודש תמוז',
    'י״ט בסיוון – כ״ה בסיוון תשפ״ה · 15.6 – 21.6.2025',
    'זמני התפילות',
    'זמני היום',
    'מודעות',
    'הודעה: ברוכים הבאים',
    'נא לשמור על קדושת בית הכנסת ועל השקט בזמן התפילה',
  ]);
  const tables = read.body.filter((b) => b.table).map((b) => b.table);
  assert.deepEqual(tables[0], [['הדלקת נרות|19:07', 'צאת השבת|20:31', 'רבנו תם|21:00']]);
  assert.deepEqual(tables[1][0].slice(6), ['שישי|כ״ד בסיוון|20.6', 'שבת|כ״ה בסיוון|21.6']);
  assert.deepEqual(tables[1].slice(1), [
    ['שחרית', ...Array(6).fill('06:30'), '08:00'],
    ['מנחה', '19:30', '19:30', '19:30', '19:30', '19:30', '—', '19:05'],
    ['ערבית', '20:00', '20:00', '20:00', '20:00', '20:00', '—', '—'],
    ['הדלקת נרות', '—', '—', '—', '—', '—', '19:07', '—'],
    ['מנחה וקבלת שבת', '—', '—', '—', '—', '—', '19:20', '—'],
    ['ערבית מוצאי שבת', ...Array(6).fill('—'), '20:31'],
  ]);
  assert.equal(tables[2].length, 1 + 11, 'the head and the eleven times a new board shows');

  const pdf = docxToPdf(reply.path, s.h.dir);
  pdfPicture(pdf, 'week-word');
  isA4(pdfPages(pdf), 'the Word file in LibreOffice');
  const text = pdfText(pdf);
  for (const part of ['19:07', '20:31', '21:00', 'הופק בתוכנת', 'נבנה ע״י פרדלו'])
    assert.ok(text.includes(part), `${part} in ${text}`);
});

test('the Word file of the largest board, with its logo, in LibreOffice', async () => {
  const doc = largestBoard({ logo });
  const png = fs.readFileSync(path.join(s.h.home, '.config', 'Pardelo', 'media', logo));
  const picture = { img: `data:image/png;base64,${png.toString('base64')}`, w: 84, h: 56 };
  const week = scripts.Core.weekDoc(doc, HANUKKAH, picture);
  const { status, reply } = await post('/api/docx', { name: 'לוח גדול', doc: week });
  assert.equal(status, 200, JSON.stringify(reply));
  const read = readDocx(reply.path);
  assert.deepEqual(read.pictures, [[84, 56]]);
  const tables = read.body.filter((b) => b.table).map((b) => b.table);
  assert.equal(tables[1].length, 1 + 35, 'the head and every prayer row');
  assert.equal(tables[2].length, 1 + 13, 'the head and every halachic time');
  const pdf = docxToPdf(reply.path, s.h.dir);
  pdfPicture(pdf, 'week-word-largest');
  const info = pdfPages(pdf);
  // Word's cells keep their margins, so the largest board takes more than
  // one page there; the credit line is on each.
  assert.ok(info.pages >= 2 && info.pages <= 3, `${info.pages} pages`);
  const text = pdfText(pdf);
  assert.equal(text.split('נבנה ע״י פרדלו').length - 1, info.pages);
});
