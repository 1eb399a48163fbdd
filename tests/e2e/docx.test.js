// Word files from the real program, read back by real readers: python-docx
// opens them, LibreOffice lays them out as PDF pages.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const { execFileSync } = require('node:child_process');
const { makeHome, start, until } = require('./lib');
const { docsDir, listDocs, pdfInfo, pdfPages } = require('./pdf-lib');

const CREDIT = 'נבנה ע״י זברני · לוח מלוורה';

// A PNG of w x h pixels in one colour.
function png(w, h) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (buf) => {
    let c = 0xffffffff;
    for (const b of buf) c = crcTable[(c ^ b) & 255] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const len = Buffer.alloc(4);
    len.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type), data]);
    const sum = Buffer.alloc(4);
    sum.writeUInt32BE(crc(body));
    return Buffer.concat([len, body, sum]);
  };
  const head = Buffer.alloc(13);
  head.writeUInt32BE(w, 0);
  head.writeUInt32BE(h, 4);
  head[8] = 8;
  head[9] = 2;
  const row = Buffer.concat([Buffer.from([0]), Buffer.alloc(w * 3, 0x4a)]);
  const raw = Buffer.concat(Array.from({ length: h }, () => row));
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', head),
    chunk('IDAT', zlib.deflateSync(raw)),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

const img = (w, h) => `data:image/png;base64,${png(w, h).toString('base64')}`;
const para = (text, extra = {}) => ({ t: 'p', runs: [{ text }], ...extra });

const DOC = {
  title: 'זמני השבוע & <בדיקה>',
  credit: CREDIT,
  blocks: [
    { t: 'h1', runs: [{ text: 'בית הכנסת', color: '1F3864' }], align: 'center' },
    { t: 'h2', runs: [{ text: 'פרשת קורח' }] },
    para('שורה ראשונה\nשורה שנייה', { keep: true, space: 3 }),
    { t: 'p', runs: [{ img: img(40, 20), w: 120, h: 60 }, { img: img(8, 8) }] },
    {
      t: 'table',
      head: true,
      widths: [50, 30],
      height: 18,
      border: 'dashed',
      center: true,
      rows: [
        [
          { paras: [[{ text: 'תפילה', b: true }]], shade: 'E8EEF7' },
          { paras: [[{ text: 'שישי' }]] },
          { paras: [[{ text: 'שבת' }]] },
        ],
        [{ paras: [[{ text: 'מנחה' }]] }, { paras: [[{ text: '19:00' }]] }],
      ],
    },
    { t: 'unknown', runs: [{ text: 'לא ייכתב' }] },
    { t: 'break' },
    para('עמוד שני'),
  ],
};

async function withApp(body) {
  const h = makeHome();
  const app = await start(h);
  try {
    await body(h, app);
  } finally {
    await app.stop();
    h.remove();
  }
}

const saveDocx = (app, body) =>
  app.api('/api/docx', { method: 'POST', body: JSON.stringify(body) }).then((r) => ({
    status: r.status,
    json: JSON.parse(r.body),
  }));

// What python-docx reads from the file, as JSON.
function readDocx(file) {
  const script = `
import json, sys, docx
from docx.oxml.ns import qn
d = docx.Document(sys.argv[1])
s = d.sections[0]
pics = [(i.width, i.height) for i in d.inline_shapes]
tables = []
for t in d.tables:
    grid = [int(c.get(qn('w:w'))) for c in t._tbl.tblGrid.findall(qn('w:gridCol'))]
    rows = [[c.text for c in r.cells] for r in t.rows]
    head = [r._tr.trPr is not None and r._tr.trPr.find(qn('w:tblHeader')) is not None for r in t.rows]
    tables.append({'grid': grid, 'rows': rows, 'head': head})
print(json.dumps({
  'title': d.core_properties.title,
  'creator': d.core_properties.author,
  'paragraphs': [p.text for p in d.paragraphs],
  'styles': [p.style.name for p in d.paragraphs],
  'page': [s.page_width, s.page_height],
  'margins': [s.top_margin, s.right_margin, s.bottom_margin, s.left_margin],
  'footer': [p.text for p in s.footer.paragraphs],
  'pictures': pics,
  'tables': tables,
}))
`;
  return JSON.parse(execFileSync('/usr/bin/python3', ['-c', script, file], { encoding: 'utf8' }));
}

// LibreOffice's PDF of the file, made with a profile of its own.
function convert(file) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'melvora-soffice-'));
  try {
    execFileSync(
      'soffice',
      [
        `-env:UserInstallation=file://${path.join(work, 'profile')}`,
        '--headless',
        '--convert-to',
        'pdf',
        '--outdir',
        work,
        file,
      ],
      { stdio: 'ignore', timeout: 120000, env: { ...process.env, HOME: work } },
    );
    const pdf = path.join(work, path.basename(file).replace(/\.docx$/, '.pdf'));
    return { info: pdfInfo(pdf), pages: pdfPages(pdf), png: keepFirstPage(pdf) };
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
}

// The first page as a picture among the test artefacts, to be looked at.
function keepFirstPage(pdf) {
  const dir = path.join(__dirname, '..', '..', 'build', 'artefacts');
  fs.mkdirSync(dir, { recursive: true });
  const out = path.join(dir, `docx-${path.basename(pdf, '.pdf')}`);
  execFileSync('pdftoppm', ['-png', '-r', '60', '-f', '1', '-l', '1', '-singlefile', pdf, out]);
  return `${out}.png`;
}

const EMU = 12700;

test('a Word file opens in python-docx with its text, page, pictures and tables', async () => {
  await withApp(async (h, app) => {
    const r = await saveDocx(app, { name: 'שבוע: 1/2', doc: DOC });
    assert.equal(r.status, 200, JSON.stringify(r.json));
    const file = path.join(docsDir(h), 'שבוע 1 2.docx');
    assert.deepEqual(r.json, { path: file });
    assert.ok(
      await until(() => h.records().some((x) => x.prog === 'xdg-open' && x.args[0] === file)),
      'the file is handed to the shell',
    );
    // Like every file the program writes: the user's alone.
    assert.equal((fs.statSync(file).mode & 0o777).toString(8), '600');

    const d = readDocx(file);
    assert.equal(d.title, DOC.title);
    assert.equal(d.creator, 'Melvora · Zevrani');
    // Table cells are not body paragraphs; the empty paragraph after the
    // table and the page break's paragraph are.
    assert.deepEqual(d.paragraphs, [
      'בית הכנסת',
      'פרשת קורח',
      'שורה ראשונה\nשורה שנייה',
      '',
      '',
      '\n',
      'עמוד שני',
    ]);
    assert.deepEqual(d.styles.slice(0, 3), ['Heading 1', 'Heading 2', 'Normal']);
    assert.deepEqual(d.page, [11906 * 635, 16838 * 635]);
    assert.deepEqual(d.margins, [850 * 635, 850 * 635, 850 * 635, 850 * 635]);
    assert.deepEqual(d.footer, [CREDIT]);
    assert.deepEqual(d.pictures, [
      [120 * EMU, 60 * EMU],
      [80 * EMU, 80 * EMU],
    ]);
    assert.deepEqual(d.tables, [
      {
        grid: [5100, 3060, 3400],
        rows: [
          ['תפילה', 'שישי', 'שבת'],
          ['מנחה', '19:00', ''],
        ],
        head: [true, false],
      },
    ]);

    // The same name again is a new file.
    const again = await saveDocx(app, { name: 'שבוע: 1/2', doc: { blocks: [] } });
    assert.equal(again.json.path, path.join(docsDir(h), 'שבוע 1 2 (2).docx'));
  });
});

test(
  'LibreOffice lays the file out on A4 pages, a break adding one, the credit on each',
  { timeout: 240000 },
  async () => {
    await withApp(async (h, app) => {
      const long = Array.from({ length: 40 }, (_, i) => para(`פסקה ${i + 1}`));
      const cases = [
        { what: 'one page', blocks: [para('אחד')], pages: 1 },
        { what: 'a break', blocks: [para('אחד'), { t: 'break' }, para('שניים')], pages: 2 },
        { what: 'the whole description', blocks: DOC.blocks, pages: 2 },
        { what: 'text that runs over', blocks: long, pages: 2 },
        { what: 'no blocks at all', blocks: [], pages: 1 },
      ];
      for (const c of cases) {
        const r = await saveDocx(app, {
          name: c.what,
          doc: { title: c.what, credit: CREDIT, blocks: c.blocks },
        });
        assert.equal(r.status, 200, `${c.what}: ${JSON.stringify(r.json)}`);
        const pdf = convert(r.json.path);
        assert.equal(pdf.info.Pages, String(c.pages), c.what);
        assert.match(pdf.info['Page size'], /\(A4\)/, c.what);
        assert.equal(pdf.pages.length, c.pages, c.what);
        for (const [i, page] of pdf.pages.entries())
          assert.ok(page.includes(CREDIT), `${c.what}: page ${i + 1} has the credit:\n${page}`);
        if (c.what === 'a break') {
          assert.ok(pdf.pages[0].includes('אחד') && !pdf.pages[0].includes('שניים'));
          assert.ok(pdf.pages[1].includes('שניים'));
        }
      }
      assert.equal(listDocs(h).length, cases.length);
    });
  },
);

test('bad content is left out, a bad body fails, and nothing is left behind', async () => {
  await withApp(async (h, app) => {
    const odd = {
      blocks: [
        { t: 'p', space: -40, runs: [{ text: 'x', color: '#FF0000', size: 500 }] },
        {
          t: 'p',
          runs: [{ img: 'data:image/gif;base64,R0lGOA==' }, { img: 'data:image/png;base64,@@' }],
        },
        { t: 'table', rows: [[], []] },
        { t: 'table', widths: [900000000000], height: 99999999999, rows: [[{}]] },
      ],
    };
    const r = await saveDocx(app, { name: '', doc: odd });
    assert.equal(r.status, 200, JSON.stringify(r.json));
    const d = readDocx(r.json.path);
    assert.deepEqual(d.pictures, []);
    assert.equal(d.tables.length, 1);
    assert.deepEqual(d.tables[0].grid, [10200]);
    // Word's largest row height still makes a row taller than a page; the
    // file is whole all the same.
    assert.match(convert(r.json.path).info['Page size'], /\(A4\)/);

    for (const body of [
      '',
      '{"doc":{"blocks":{}}}',
      '{"doc":{"blocks":[{"t":"p","space":1.5}]}}',
      '{"name":1}',
    ]) {
      const bad = await app.api('/api/docx', { method: 'POST', body });
      assert.equal(bad.status, 400, body);
      assert.deepEqual(JSON.parse(bad.body), { error: 'המידע שנשלח לא תקין' });
    }
    assert.deepEqual(listDocs(h), ['Melvora.docx']);

    // A folder that cannot take the file: the claimed name goes too.
    fs.chmodSync(docsDir(h), 0o555);
    try {
      const denied = await saveDocx(app, { name: 'x', doc: {} });
      if (process.getuid() !== 0) {
        assert.deepEqual(denied, { status: 400, json: { error: 'שמירת קובץ ה-Word לא הצליחה' } });
      }
    } finally {
      fs.chmodSync(docsDir(h), 0o755);
    }
  });
});
