// PDF export through the browser, against the real program: Debian's
// chromium behind a recording stand-in, and stand-ins that fail.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { makeHome, start, exitsWithin, isRoot } = require('./lib');
const { printingBrowser, realChromium, fakePDF, docsDir, listDocs, pdfInfo } = require('./pdf-lib');

const FAILED = 'שמירת ה-PDF לא הצליחה. אפשר להשתמש ב"הדפסה" ולבחור שם "Microsoft Print to PDF".';
const NO_BROWSER =
  'לשמירה כ-PDF צריך את הדפדפן Edge שמגיע עם ווינדוס. אפשר להשתמש ב"הדפסה" ולבחור שם "Microsoft Print to PDF".';

async function withApp(headless, body, { extraEnv = {}, browser = 'chromium' } = {}) {
  const h = makeHome({ browser });
  if (headless) printingBrowser(h, headless);
  const app = await start(h, { extraEnv });
  try {
    await body(h, app);
  } finally {
    await app.stop();
    h.remove();
  }
}

const exportPDF = (app, body) =>
  app.api('/api/pdf', { method: 'POST', body: JSON.stringify(body) }).then((r) => ({
    status: r.status,
    json: JSON.parse(r.body),
  }));

// The recorded starts of the browser without a window.
const headlessRuns = (h) => h.records().filter((r) => r.args[0] === '--headless=new');

test('an export is an A4 PDF made by chromium with the arguments in order', async () => {
  await withApp(realChromium, async (h, app) => {
    const first = await exportPDF(app, { name: '', data: { doc: { a: '</script>' } }, parts: [] });
    assert.equal(first.status, 200, JSON.stringify(first.json));
    const file = path.join(docsDir(h), 'Melvora.pdf');
    assert.deepEqual(first.json, { path: file });
    const info = pdfInfo(file);
    assert.match(info['Page size'], /\(A4\)/);
    assert.equal(info.Pages, '1');
    const head = fs.readFileSync(file).subarray(0, 5).toString();
    assert.equal(head, '%PDF-');

    const runs = headlessRuns(h);
    assert.equal(runs.length, 1);
    const url = runs[0].args[8];
    const job = /^http:\/\/127\.0\.0\.1:47893\/kit\?job=([0-9a-f]{20})$/.exec(url);
    assert.ok(job, url);
    const want = [
      '--headless=new',
      '--disable-gpu',
      '--no-first-run',
      '--no-pdf-header-footer',
      `--user-data-dir=${path.join(h.home, '.local', 'share', 'Pardelo', 'print')}`,
      '--run-all-compositor-stages-before-draw',
      '--virtual-time-budget=8000',
      `--print-to-pdf=${file}.part`,
      url,
    ];
    if (isRoot) want.push('--no-sandbox');
    assert.deepEqual(runs[0].args, want);
    // The file is handed to the shell once made.
    assert.ok(h.records().some((r) => r.prog === 'xdg-open' && r.args[0] === file));

    // The job stays readable after the export.
    const kit = await app.api(`/kit?job=${job[1]}`);
    assert.equal(kit.status, 200);
    assert.ok(kit.body.includes('Core.unpack({"doc":{"a":"\\u003c/script>"}}), [])'));

    // The same name again takes the next free number; no parts at all is
    // as good as an empty list, and the page is still a whole A4 PDF.
    const second = await exportPDF(app, { name: '', data: 5 });
    assert.equal(second.status, 200, JSON.stringify(second.json));
    assert.equal(second.json.path, path.join(docsDir(h), 'Melvora (2).pdf'));
    assert.match(pdfInfo(second.json.path)['Page size'], /\(A4\)/);
    assert.deepEqual(listDocs(h), ['Melvora (2).pdf', 'Melvora.pdf']);
  });
});

test('two exports at once both succeed', { timeout: 60000 }, async () => {
  await withApp(realChromium, async (h, app) => {
    const [a, b, c] = await Promise.all([
      exportPDF(app, { name: 'לוח', data: {}, parts: [] }),
      exportPDF(app, { name: 'לוח', data: {}, parts: [] }),
      exportPDF(app, { name: 'אחר', data: null }),
    ]);
    for (const r of [a, b, c]) assert.equal(r.status, 200, JSON.stringify(r.json));
    assert.deepEqual([a.json.path, b.json.path].sort(), [
      path.join(docsDir(h), 'לוח (2).pdf'),
      path.join(docsDir(h), 'לוח.pdf'),
    ]);
    for (const r of [a, b, c]) assert.match(pdfInfo(r.json.path)['Page size'], /\(A4\)/);
    assert.deepEqual(listDocs(h), ['אחר.pdf', 'לוח (2).pdf', 'לוח.pdf']);
  });
});

test('a browser that makes no whole PDF fails the export and leaves nothing', async (t) => {
  const cases = [
    { what: '499 bytes', headless: fakePDF(499) },
    { what: 'a hang past the time limit', headless: 'exec /bin/sleep 60' },
    { what: 'a hang after writing a PDF', headless: `${fakePDF(4000)}\nexec /bin/sleep 60` },
    { what: 'nothing at all', headless: 'exit 0' },
    { what: 'a crash after a part', headless: 'printf "%%PDF-1.4 cut" > "$out"; kill -KILL $$' },
    {
      what: 'nothing, next to the leftover of an export cut short',
      headless: 'exit 0',
      leftover: true,
    },
  ];
  for (const c of cases) {
    await t.test(c.what, async () => {
      await withApp(
        c.headless,
        async (h, app) => {
          if (c.leftover) {
            fs.mkdirSync(docsDir(h), { recursive: true });
            const whole = `%PDF-1.4\n${'x'.repeat(2000)}\n%%EOF\n`;
            fs.writeFileSync(path.join(docsDir(h), 'Melvora.pdf.part'), whole);
          }
          const t0 = Date.now();
          const r = await exportPDF(app, { name: '', data: {} });
          assert.equal(r.status, 400);
          assert.deepEqual(r.json, { error: FAILED });
          assert.ok(Date.now() - t0 < 10000, 'the time limit of the test build held');
          assert.deepEqual(listDocs(h), []);
          assert.equal(headlessRuns(h).length, 1);
          assert.ok(!h.records().some((x) => x.prog === 'xdg-open' && x.args[0].endsWith('.pdf')));
        },
        { extraEnv: { MELVORA_PDF_LIMIT_MS: '1500' } },
      );
    });
  }
  // The same stand-in writing 500 bytes succeeds: the mechanism itself works.
  await withApp(fakePDF(500), async (h, app) => {
    const r = await exportPDF(app, { name: 'x' });
    assert.equal(r.status, 200, JSON.stringify(r.json));
    assert.equal(fs.statSync(r.json.path).size, 500);
    assert.deepEqual(listDocs(h), ['x.pdf']);
  });
});

test('without any browser the export says so and leaves nothing', async () => {
  await withApp(
    null,
    async (h, app) => {
      const r = await exportPDF(app, { name: 'x', data: {} });
      assert.deepEqual(r, { status: 400, json: { error: NO_BROWSER } });
      assert.deepEqual(listDocs(h), []);
    },
    { browser: null },
  );
});

test('an unreadable body fails before anything is made', async () => {
  await withApp(realChromium, async (h, app) => {
    for (const body of ['', '{"name":5}', '{"parts":"week"}', '[1]']) {
      const r = await app.api('/api/pdf', { method: 'POST', body });
      assert.equal(r.status, 400, body);
      assert.deepEqual(JSON.parse(r.body), { error: 'המידע שנשלח לא תקין' });
    }
    assert.deepEqual(listDocs(h), []);
    assert.equal(headlessRuns(h).length, 0);
  });
});

test(
  'with no window open the program stays up during an export and ends after it',
  { timeout: 120000 },
  async () => {
    // The browser takes 55 s: longer than the 45 s of silence after which
    // the program would end on its own.
    await withApp(fakePDF(600, 55), async (h, app) => {
      const t0 = Date.now();
      const r = await exportPDF(app, { name: 'slow' });
      const took = (Date.now() - t0) / 1000;
      assert.equal(r.status, 200, JSON.stringify(r.json));
      assert.ok(took > 54, `the export took ${took} s`);
      assert.equal(app.proc.exitCode, null, 'still running when the export answered');
      const exit = await exitsWithin(app, 8000);
      assert.deepEqual(exit, { code: 0, signal: null }, 'ended after the export');
      assert.deepEqual(listDocs(h), ['slow.pdf']);
    });
  },
);
