// The weekly sheet's dialog of the editor in chromium, against the real
// program: each button calls its route with the board in memory and the
// week chosen, the print window opens on the job, the PDF and Word files are
// saved where the toast says, and each failure (no PDF made, no folder for
// the Word file, the program gone) shows its error toast. The clock is held
// in the Jerusalem week of Friday 20 June 2025.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { session, board, shot, BASE } = require('./screen-lib');
const { openEditor, held, row, field, toast, hideToast, eventually } = require('./editor-lib');
const { pdfPages, pdfText, readDocx } = require('./sheet-lib');
const { printingBrowser, realChromium } = require('./pdf-lib');

const PRINTING = 'נפתח חלון ההדפסה. בוחרים בו מדפסת ולוחצים "הדפסה".';
const GONE = 'התוכנה לא עונה. אולי היא נסגרה? פתחו אותה שוב.';
const NAME = 'דף השבוע פרשת שלח 21-6-25';

let s;
test.before(async () => {
  s = await session();
  printingBrowser(s.h, realChromium);
});
test.after(async () => {
  await s.close();
});

const docs = () => path.join(s.h.home, 'Documents', 'Melvora');

async function openDialog(page, week = 0) {
  await page.click('#weekBtn');
  await page.waitForSelector('#weekDlg:not([hidden])');
  await page.selectOption('#wWeek', { index: week });
}

// Clicks a button of the dialog: resolves the body the page sent to
// `route`, the reply (null when there was none) and the toast shown after.
async function press(page, button, route) {
  await hideToast(page);
  const [request] = await Promise.all([page.waitForRequest(BASE + route), page.click(button)]);
  const response = await request.response().catch(() => null);
  const shown = await eventually(() => toast(page), `a toast after ${button}`);
  return {
    body: JSON.parse(request.postData()),
    status: response ? response.status() : null,
    reply: response ? await response.json() : null,
    toast: shown,
    busy: await page.evaluate(() => !document.getElementById('busy').hidden),
    open: await page.evaluate(() => !document.getElementById('weekDlg').hidden),
  };
}

// The print window the program opened last (the stand-in records the
// browser's headless runs too): its address and job.
async function lastWindow() {
  const windows = (await s.h.settled(1)).filter((r) => r.args[0].startsWith('--app='));
  const start = windows.at(-1);
  const m = /^--app=http:\/\/127\.0\.0\.1:\d+\/kit\?auto=1&job=([0-9a-f]{20})$/.exec(start.args[0]);
  assert.ok(m, start.args[0]);
  assert.ok(start.args.includes('--window-size=1000,800'), start.args.join(' '));
  return m[1];
}

// The text of the print page of a job, opened without printing.
async function kitText(job) {
  const p = await s.browser.newPage();
  try {
    await p.goto(`${BASE}/kit?job=${job}`);
    return await p.textContent('.wk');
  } finally {
    await p.close();
  }
}

test('the dialog offers this week and the next; printing opens the print window on the board in memory', async () => {
  const { page, context, errors } = await openEditor(s, { doc: board() });
  try {
    await openDialog(page);
    assert.deepEqual(await page.$$eval('#wWeek option', (os) => os.map((o) => o.textContent)), [
      'השבוע (פרשת שלח, 15.6–21.6)',
      'השבוע הבא (פרשת קרח, 22.6–28.6)',
    ]);
    await shot(page, 'editor-week-dialog');
    // A name typed a moment ago, not stored yet, is on the sheet.
    await page.keyboard.press('Escape');
    const name = field(row(page, 'week', 0), 'n');
    await name.fill('שחרית ותיקין');
    await openDialog(page);
    const before = s.h.records().length;
    const got = await press(page, '#wPrint', '/api/print');
    assert.deepEqual(got.body.parts, ['week']);
    assert.equal(got.body.data.date, '2025-06-18');
    assert.equal(got.body.data.doc.rows.week[0].n, 'שחרית ותיקין');
    assert.ok(!JSON.stringify(await held(s)).includes('שחרית ותיקין'), 'not stored yet');
    assert.equal(got.status, 200);
    assert.deepEqual(got.toast, { text: PRINTING, bad: false, buttons: [] });
    assert.equal(got.open, false, 'the dialog closes');
    await eventually(() => s.h.records().length > before, 'the print window opened');
    const text = await kitText(await lastWindow());
    for (const part of ['שחרית ותיקין', 'הדלקת נרות19:07', 'צאת השבת20:31', '21.6']) {
      assert.ok(text.includes(part), `${part} in ${text}`);
    }

    // Next week's sheet.
    await openDialog(page, 1);
    const next = await press(page, '#wPrint', '/api/print');
    assert.equal(next.body.data.date, '2025-06-25');
    await eventually(() => s.h.records().length > before + 1, 'the second print window');
    const nextText = await kitText(await lastWindow());
    assert.ok(nextText.includes('פרשת קרח') && nextText.includes('28.6'), nextText);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('saving as PDF: the file of the week under Documents, its path in the toast', async () => {
  const { page, context, errors } = await openEditor(s, { doc: board() });
  try {
    await openDialog(page);
    const got = await press(page, '#wPdf', '/api/pdf');
    assert.equal(got.body.name, NAME);
    assert.deepEqual(got.body.parts, ['week']);
    assert.equal(got.body.data.date, '2025-06-18');
    const file = path.join(docs(), `${NAME}.pdf`);
    assert.deepEqual(got.reply, { path: file });
    assert.deepEqual(got.toast, { text: `הדף נשמר כקובץ PDF: ${file}`, bad: false, buttons: [] });
    assert.equal(got.busy, false, 'the busy layer is gone');
    const info = pdfPages(file);
    assert.equal(info.pages, 1);
    const text = pdfText(file);
    for (const part of ['הדלקת נרות 19:07', 'צאת השבת 20:31', 'רבנו תם 21:00'])
      assert.ok(text.includes(part), `${part} in ${text}`);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('saving as Word: the week’s blocks with the logo, read back by python-docx', async () => {
  const logo = await s.upload('image/png', await s.picture('לוגו', { width: 300, height: 150 }));
  const { page, context, errors } = await openEditor(s, { doc: board({ settings: { logo } }) });
  try {
    await openDialog(page);
    const got = await press(page, '#wDocx', '/api/docx');
    assert.equal(got.body.name, NAME);
    const picture = got.body.doc.blocks[0].runs[0];
    assert.match(picture.img, /^data:image\/png;base64,/);
    assert.deepEqual([picture.w, picture.h], [112, 56], 'as high as 56 points, in its proportion');
    assert.equal(got.body.doc.credit, 'הופק בתוכנת Melvora · נבנה ע״י פרדלו');
    const file = path.join(docs(), `${NAME}.docx`);
    assert.deepEqual(got.reply, { path: file });
    assert.deepEqual(got.toast, { text: `הדף נשמר כקובץ Word: ${file}`, bad: false, buttons: [] });
    assert.equal(got.busy, false);
    const read = readDocx(file);
    assert.equal(read.title, 'לוח השבוע · בית הכנסת · פרשת שלח');
    assert.deepEqual(read.pictures, [[112, 56]]);
    const tables = read.body.filter((b) => b.table).map((b) => b.table);
    assert.deepEqual(tables[0], [['הדלקת נרות|19:07', 'צאת השבת|20:31', 'רבנו תם|21:00']]);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('each failure shows its error toast, and leaves no file behind', async () => {
  const { page, context } = await openEditor(s, { doc: board() });
  try {
    // The browser prints nothing: the service's sentence, as sent.
    printingBrowser(s.h, 'exit 0');
    fs.rmSync(docs(), { recursive: true, force: true });
    await openDialog(page);
    const pdf = await press(page, '#wPdf', '/api/pdf');
    assert.equal(pdf.status, 400);
    assert.deepEqual(pdf.toast, { text: pdf.reply.error, bad: true, buttons: [] });
    assert.match(pdf.reply.error, /^שמירת ה-PDF לא הצליחה/);
    assert.equal(pdf.busy, false);
    assert.deepEqual(fs.existsSync(docs()) ? fs.readdirSync(docs()) : [], []);
    printingBrowser(s.h, realChromium);

    // No folder for the Word file: a file stands where it would be made.
    fs.rmSync(docs(), { recursive: true, force: true });
    fs.mkdirSync(path.dirname(docs()), { recursive: true });
    fs.writeFileSync(docs(), '');
    try {
      await openDialog(page);
      const docx = await press(page, '#wDocx', '/api/docx');
      assert.equal(docx.status, 400);
      assert.deepEqual(docx.toast, { text: 'שמירת קובץ ה-Word לא הצליחה', bad: true, buttons: [] });
      assert.equal(docx.busy, false);
    } finally {
      fs.rmSync(docs(), { force: true });
    }

    // The program is gone: every button says so.
    await s.app.stop();
    const gone = [
      ['#wPrint', '/api/print', `חלון ההדפסה לא נפתח: ${GONE}`],
      ['#wPdf', '/api/pdf', GONE],
      ['#wDocx', '/api/docx', GONE],
    ];
    for (const [button, route, text] of gone) {
      await openDialog(page);
      const got = await press(page, button, route);
      assert.equal(got.status, null, button);
      assert.deepEqual(got.toast, { text, bad: true, buttons: [] }, button);
      assert.equal(got.busy, false, button);
    }
  } finally {
    await context.close();
  }
});
