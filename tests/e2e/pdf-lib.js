// Shared pieces of the tests of the printed outputs: browsers that print
// (the real chromium behind a recording stand-in, or scripted stand-ins that
// fail in chosen ways), and the real readers of the files made.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');

// Replaces the home's browser stand-in by one that records its arguments
// like the others and, when started without a window, runs `headless` (a
// piece of shell script; "$@" are the browser's arguments). Windows are
// only recorded.
function printingBrowser(h, headless) {
  const file = path.join(h.bin, 'chromium');
  fs.writeFileSync(
    file,
    `#!/bin/sh
f="${h.rec}/$(/bin/date +%s%N)-$$-\${0##*/}"
printf '%s\\0' "$@" > "$f.part" && /bin/mv "$f.part" "$f"
[ "$1" = "--headless=new" ] || exit 0
out=""
for a in "$@"; do case "$a" in --print-to-pdf=*) out="\${a#--print-to-pdf=}";; esac; done
${headless}
`,
  );
  fs.chmodSync(file, 0o755);
}

// Debian's chromium does the printing.
const realChromium = 'PATH=/usr/bin:/bin exec /usr/bin/chromium "$@"';

// A stand-in that writes `size` bytes that look like a PDF (beginning with
// %PDF- and ending with %%EOF) to the output, after `delay` seconds.
function fakePDF(size, delay = 0) {
  return `/bin/sleep ${delay}
/usr/bin/head -c ${size - 11} /dev/zero | /usr/bin/tr '\\0' x > "$out.x"
{ printf '%%PDF-'; /bin/cat "$out.x"; printf '%%%%EOF\\n'; } > "$out"
/bin/rm -f "$out.x"`;
}

function docsDir(h) {
  return path.join(h.home, 'Documents', 'Melvora');
}

function listDocs(h) {
  const dir = docsDir(h);
  return fs.existsSync(dir) ? fs.readdirSync(dir).sort() : [];
}

// pdfinfo's fields of a file.
function pdfInfo(file) {
  const out = execFileSync('pdfinfo', [file], { encoding: 'utf8' });
  const info = {};
  for (const line of out.split('\n')) {
    const m = /^([^:]+):\s*(.*)$/.exec(line);
    if (m) info[m[1]] = m[2];
  }
  return info;
}

// pdftotext of every page, with the direction marks U+202A to U+202E taken
// out; pages are separated by form feeds.
function pdfPages(file) {
  const text = execFileSync('pdftotext', ['-layout', file, '-'], { encoding: 'utf8' });
  return text
    .replace(/[\u202a-\u202e]/g, '')
    .split('\f')
    .slice(0, -1);
}

module.exports = { printingBrowser, realChromium, fakePDF, docsDir, listDocs, pdfInfo, pdfPages };
