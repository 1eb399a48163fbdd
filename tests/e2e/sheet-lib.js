// Shared pieces of the weekly sheet's end-to-end tests: the readers of the
// files the program saves (poppler for PDF, python-docx and LibreOffice for
// Word), the sheet's own scripts loaded in node, and the largest board.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { load } = require('../web/load.js');
const { ROOT } = require('./lib');
const { pdfInfo } = require('./pdf-lib');

const ARTEFACTS = path.join(ROOT, 'test-output', 'sheet');

// The page scripts as the print page and the editor take them.
const page = load(['web/engine/cal.js', 'web/board/core.js', 'web/board/sheet.js']);

// The pages of a PDF and their size in points, as pdfinfo reads them.
function pdfPages(file) {
  const info = pdfInfo(file);
  const size = /^([\d.]+) x ([\d.]+) pts/.exec(info['Page size']);
  return { pages: Number(info.Pages), width: Number(size[1]), height: Number(size[2]) };
}

// The text of a PDF, read in its logical order (never -raw, which reverses
// the words), without the direction marks pdftotext wraps Hebrew in, its
// white space made single spaces.
function pdfText(file) {
  const out = execFileSync('pdftotext', ['-enc', 'UTF-8', file, '-'], { encoding: 'utf8' });
  return out
    .replace(/[\u202a-\u202e]/g, '')
    .replace(/\s+/g, ' ')
    .trim();
}

// Page 1 of a PDF as a PNG kept with the test's artefacts; resolves its path.
function pdfPicture(file, name) {
  fs.mkdirSync(ARTEFACTS, { recursive: true });
  const base = path.join(ARTEFACTS, name);
  execFileSync('pdftoppm', ['-r', '110', '-png', '-f', '1', '-l', '1', '-singlefile', file, base]);
  return `${base}.png`;
}

// A Word file as python-docx reads it: the core title and creator, the
// section's page and margins (twips), the body's paragraphs and tables in
// order (a table as rows of cell texts, its cells' paragraphs joined with
// "|"), the footer's text and the inline pictures' sizes (points).
const READ_DOCX = `
import json, sys, docx
from docx.oxml.ns import qn
from docx.table import Table
d = docx.Document(sys.argv[1])
s = d.sections[0]
twips = lambda v: round(v.twips) if hasattr(v, 'twips') else round(v / 635)
body = []
for el in d.element.body.iterchildren():
    if el.tag == qn('w:p'):
        body.append({'p': ''.join(t.text or '' for t in el.iter(qn('w:t')))})
    elif el.tag == qn('w:tbl'):
        t = Table(el, d)
        body.append({'table': [['|'.join(p.text for p in c.paragraphs) for c in r.cells] for r in t.rows]})
print(json.dumps({
    'title': d.core_properties.title,
    'creator': d.core_properties.author,
    'page': [twips(s.page_width), twips(s.page_height)],
    'margins': [twips(s.top_margin), twips(s.right_margin), twips(s.bottom_margin), twips(s.left_margin)],
    'body': body,
    'footer': '\\n'.join(p.text for p in s.footer.paragraphs),
    'pictures': [[round(p.width.pt), round(p.height.pt)] for p in d.inline_shapes],
}, ensure_ascii=False))
`;

function readDocx(file) {
  return JSON.parse(
    execFileSync('/usr/bin/python3', ['-c', READ_DOCX, file], { encoding: 'utf8' }),
  );
}

// Converts a Word file to PDF with LibreOffice, with a profile of its own in
// `dir`; resolves the PDF's path.
function docxToPdf(file, dir) {
  const profile = path.join(dir, 'lo-profile');
  execFileSync(
    'soffice',
    [
      `-env:UserInstallation=file://${profile}`,
      '--headless',
      '--convert-to',
      'pdf',
      '--outdir',
      dir,
      file,
    ],
    { stdio: 'ignore', timeout: 120000, env: { ...process.env, HOME: dir } },
  );
  return path.join(dir, `${path.basename(file, '.docx')}.pdf`);
}

// The largest board the limits allow: every list full, each text as long as
// it may be, no two prayer rows sharing a name, every halachic time shown.
function largestBoard({ logo = '' } = {}) {
  const long = (s, n) => s.repeat(Math.ceil(n / s.length)).slice(0, n);
  const rows = (n, tag, weekday) =>
    Array.from({ length: n }, (_, j) => {
      const r = { n: long(`${tag} ${j + 1} שיעור תורה ותפילה בבית המדרש הגדול `, 60) };
      if (j % 2) Object.assign(r, { mode: 'rel', z: weekday ? 'shkia' : 'candle', o: -5 * j });
      else r.v = `${String(5 + j).padStart(2, '0')}:15`;
      if (weekday) r.days = '012345';
      return r;
    });
  const kinds = ['msg', 'mazal', 'shiur', 'ilui', 'thanks'];
  return {
    v: 1,
    settings: {
      shul: long('בית הכנסת הגדול והמפואר אוהל יצחק ושושנה ', 80),
      sub: long('רחוב רבי עקיבא 12 בני ברק · נוסח ספרד · טלפון 03-1234567 · ', 120),
      city: 'jerusalem',
      logo,
      tiles: page.Core.ZORDER.slice(),
    },
    rows: {
      fri: rows(12, 'ערב שבת', false),
      shab: rows(12, 'שבת', false),
      week: rows(10, 'חול', true),
    },
    slides: Array.from({ length: 60 }, (_, j) => ({
      id: `s${j}`,
      k: kinds[j % kinds.length],
      title: long(`כותרת ארוכה מאוד של מודעה מספר ${j} `, 80),
      text: long(`מודעה ${j}: השיעור השבועי בגמרא מתקיים בבית המדרש אחרי תפילת ערבית. `, 400),
      sub: long('בשעה 20:30 בבית המדרש הגדול בקומה השנייה ', 80),
    })),
    media: [],
    over: {},
  };
}

module.exports = {
  ARTEFACTS,
  page,
  pdfPages,
  pdfText,
  pdfPicture,
  readDocx,
  docxToPdf,
  largestBoard,
};
