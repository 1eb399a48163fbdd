#!/usr/bin/env node
// Pictures of the installer's and the uninstaller's pages as a user sees
// them, to look over the Hebrew texts and the right-to-left layout: the
// installer (make installer) runs under wine on a virtual display (Xvfb) in a
// fresh prefix, is stepped through with the keyboard (xdotool), and each page
// is saved as build/windows/screens/NN-name.png.
// Run on demand: scripts/install-deps --look && node scripts/installer-screens.js
// (takes the shared port lock: the install asks a running copy to quit, and
// the finish page starts the program, which is stopped again at the end).
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const { spawn, spawnSync } = require('node:child_process');

const { holdPortLock, sleep } = require('../tests/e2e/lib');

holdPortLock(__filename);
const inst = require('../tests/e2e/installer-lib');

const DISPLAY = ':' + (90 + (process.pid % 100));
const OUT = path.join(__dirname, '..', 'build', 'windows', 'screens');

// PNG bytes of the box { x, y, w, h } of an X window dump of a 24-bit screen
// (xwd's own format: a big-endian header, the window name, the colour map,
// then the pixels).
function pngOfXwd(xwd, box) {
  const field = (i) => xwd.readUInt32BE(i * 4);
  const headerSize = field(0);
  const { x: left, y: top, w: width, h: height } = box;
  const [byteOrder, bitsPerPixel, bytesPerLine, colours] = [
    field(7),
    field(11),
    field(12),
    field(19),
  ];
  // Pixels of 3 or 4 bytes, red, green and blue from the highest byte down.
  const size = bitsPerPixel / 8;
  if (size !== 3 && size !== 4) throw new Error(`xwd: ${bitsPerPixel} bits per pixel`);
  const data = headerSize + colours * 12;
  const rows = Buffer.alloc((width * 3 + 1) * height);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const p = data + (top + y) * bytesPerLine + (left + x) * size;
      const v = byteOrder === 0 ? xwd.readUIntLE(p, size) : xwd.readUIntBE(p, size);
      const o = y * (width * 3 + 1) + 1 + x * 3;
      rows[o] = (v >> 16) & 255;
      rows[o + 1] = (v >> 8) & 255;
      rows[o + 2] = v & 255;
    }
  }
  const chunk = (type, body) => {
    const len = Buffer.alloc(4);
    len.writeUInt32BE(body.length);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(Buffer.concat([Buffer.from(type), body])));
    return Buffer.concat([len, Buffer.from(type), body, crc]);
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr[8] = 8;
  ihdr[9] = 2;
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', ihdr),
    chunk('IDAT', zlib.deflateSync(rows)),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

function crc32(buf) {
  let c = ~0;
  for (const b of buf) {
    c ^= b;
    for (let k = 0; k < 8; k++) c = (c >>> 1) ^ (0xedb88320 & -(c & 1));
  }
  return ~c >>> 0;
}

async function main() {
  if (inst.missing.length) throw new Error(`not built (make installer): ${inst.missing.join(' ')}`);
  fs.rmSync(OUT, { recursive: true, force: true });
  fs.mkdirSync(OUT, { recursive: true });
  const xvfb = spawn(
    'Xvfb',
    [DISPLAY, '-screen', '0', '1024x768x24', '-cc', '4', '-nolisten', 'tcp'],
    {
      stdio: 'ignore',
    },
  );
  const place = inst.installPlace();
  // With a display, wine's explorer.exe is the desktop the windows show on.
  const env = { ...place.env, DISPLAY, WINEDLLOVERRIDES: 'mscoree,mshtml=;winemenubuilder.exe=d' };
  const x = (...args) => spawnSync('xdotool', args, { env, encoding: 'utf8', timeout: 30000 });
  let n = 0;
  // The installer's window, where it stands on the screen.
  const windowBox = () => {
    const geo = x('search', '--name', 'Melvora', 'getwindowgeometry', '--shell').stdout;
    const v = (k) => Number(new RegExp(`^${k}=(\\d+)$`, 'm').exec(geo)[1]);
    return { x: v('X'), y: v('Y'), w: v('WIDTH'), h: v('HEIGHT') };
  };
  const shot = async (name) => {
    await sleep(1500);
    const dump = spawnSync('xwd', ['-root', '-silent'], { env, maxBuffer: 64 << 20 });
    const file = path.join(OUT, `${String(++n).padStart(2, '0')}-${name}.png`);
    fs.writeFileSync(file, pngOfXwd(dump.stdout, windowBox()));
    console.log(`wrote ${path.relative(process.cwd(), file)}`);
  };
  const next = async () => {
    x('key', 'Return');
    await sleep(1000);
  };
  const waitFor = (title) => x('search', '--sync', '--name', title);
  try {
    place.create();
    // Wine's own stand-in for Tahoma, the font of the installer's pages, has
    // no Hebrew letters (Windows' has); a system font that has them draws
    // the pages as Windows would.
    place.wine([
      'reg',
      'add',
      'HKCU\\Software\\Wine\\Fonts\\Replacements',
      '/v',
      'Tahoma',
      '/d',
      'DejaVu Sans',
      '/f',
    ]);
    const setup = spawn('wine', [inst.SETUP], { env, stdio: 'ignore' });
    const setupEnded = new Promise((r) => setup.on('exit', r));
    waitFor('Melvora');
    await shot('welcome');
    await next();
    await shot('choices');
    await next();
    await sleep(3000);
    await shot('finished');
    await next(); // the finish page starts the program
    await setupEnded;
    await sleep(2000);
    spawnSync('wine', [inst.WIN_EXE, '--quit'], { env, timeout: 60000 });

    spawn('wine', [path.join(place.dir, 'uninstall.exe')], { env, stdio: 'ignore' });
    waitFor('Melvora');
    await shot('uninstall');
    await next();
    await sleep(3000);
    await shot('uninstalled');
    await next();
  } finally {
    spawnSync('wineserver', ['-k'], { env });
    xvfb.kill();
    place.remove();
  }
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
