#!/usr/bin/env node
// Renders the pictures of the Windows build from the logo's SVG source:
//   web/images/logo.svg -> packaging/windows/melvora.ico  (the program's icon)
//                       -> packaging/windows/welcome.bmp  (the side picture of
//                          the installer's first and last pages)
// The icon holds the sizes Windows asks for in the Start menu, on the
// desktop, in the task bar and in "Apps & features": 16 to 64 pixels as
// 32-bit bitmaps with their alpha (what every part of Windows and NSIS
// reads), and 256 pixels as a PNG (what Windows expects at that size).
// Uses Debian's chromium through playwright-core, which draws each size from
// the SVG itself, so that the small ones stay sharp.
// The side picture is the size NSIS asks for, 164 x 314, as a 24-bit bitmap.
// Run on demand: node scripts/render-installer-images.js
'use strict';

const fs = require('fs');
const path = require('path');
const { chromium } = require('playwright-core');

const ROOT = path.join(__dirname, '..');
const SVG = path.join(ROOT, 'web', 'images', 'logo.svg');
const OUT = path.join(ROOT, 'packaging', 'windows', 'melvora.ico');
const SIDE = path.join(ROOT, 'packaging', 'windows', 'welcome.bmp');
const SIDE_WIDTH = 164;
const SIDE_HEIGHT = 314;
const BITMAP_SIZES = [16, 20, 24, 32, 40, 48, 64];
const PNG_SIZE = 256;

// Draws the SVG at size x size in the page and returns its pixels, RGBA rows
// from the top.
async function pixels(page, src, size) {
  const data = await page.evaluate(
    async ({ src, size }) => {
      const img = new Image();
      img.src = src;
      await img.decode();
      const canvas = document.createElement('canvas');
      canvas.width = size;
      canvas.height = size;
      const ctx = canvas.getContext('2d');
      ctx.drawImage(img, 0, 0, size, size);
      return Array.from(ctx.getImageData(0, 0, size, size).data);
    },
    { src, size },
  );
  return Buffer.from(data);
}

// The side picture's pixels: the logo's navy, the logo, the name in gold.
async function sidePixels(page, src) {
  const data = await page.evaluate(
    async ({ src, width, height }) => {
      const img = new Image();
      img.src = src;
      await img.decode();
      const canvas = document.createElement('canvas');
      canvas.width = width;
      canvas.height = height;
      const ctx = canvas.getContext('2d');
      const sky = ctx.createLinearGradient(0, 0, 0, height);
      sky.addColorStop(0, '#1a3a84');
      sky.addColorStop(1, '#0a1a45');
      ctx.fillStyle = sky;
      ctx.fillRect(0, 0, width, height);
      const size = 120;
      ctx.drawImage(img, (width - size) / 2, 56, size, size);
      ctx.fillStyle = '#f0c04f';
      ctx.font = 'bold 24px "DejaVu Serif", serif';
      ctx.textAlign = 'center';
      ctx.fillText('Melvora', width / 2, 212);
      return Array.from(ctx.getImageData(0, 0, width, height).data);
    },
    { src, width: SIDE_WIDTH, height: SIDE_HEIGHT },
  );
  return Buffer.from(data);
}

// A 24-bit Windows bitmap file: its headers, then the rows from the bottom in
// BGR, each padded to 4 bytes.
function bmp(rgba, width, height) {
  const row = Math.ceil((width * 3) / 4) * 4;
  const file = Buffer.alloc(54 + row * height);
  file.write('BM', 0, 'latin1');
  file.writeUInt32LE(file.length, 2);
  file.writeUInt32LE(54, 10);
  file.writeUInt32LE(40, 14);
  file.writeInt32LE(width, 18);
  file.writeInt32LE(height, 22);
  file.writeUInt16LE(1, 26);
  file.writeUInt16LE(24, 28);
  file.writeUInt32LE(row * height, 34);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const from = (y * width + x) * 4;
      const to = 54 + (height - 1 - y) * row + x * 3;
      file[to] = rgba[from + 2];
      file[to + 1] = rgba[from + 1];
      file[to + 2] = rgba[from];
    }
  }
  return file;
}

async function png(page, src, size) {
  await page.setViewportSize({ width: size, height: size });
  await page.setContent(
    '<!doctype html><html><head><style>' +
      'html,body{margin:0;padding:0;background:transparent;overflow:hidden}' +
      `img{display:block;width:${size}px;height:${size}px}` +
      `</style></head><body><img src="${src}" alt=""></body></html>`,
  );
  await page.waitForFunction(() => {
    const img = document.querySelector('img');
    return img.complete && img.naturalWidth > 0;
  });
  return page.screenshot({ omitBackground: true, clip: { x: 0, y: 0, width: size, height: size } });
}

// One icon image as Windows stores a bitmap: the header, the colour rows
// from the bottom in BGRA, then the 1-bit mask (all clear: the alpha decides).
function bitmap(rgba, size) {
  const header = Buffer.alloc(40);
  header.writeUInt32LE(40, 0);
  header.writeInt32LE(size, 4);
  header.writeInt32LE(size * 2, 8); // colour and mask together
  header.writeUInt16LE(1, 12);
  header.writeUInt16LE(32, 14);
  const maskRow = Math.ceil(size / 32) * 4;
  header.writeUInt32LE(size * size * 4 + maskRow * size, 20);
  const colour = Buffer.alloc(size * size * 4);
  for (let y = 0; y < size; y++) {
    for (let x = 0; x < size; x++) {
      const from = (y * size + x) * 4;
      const to = ((size - 1 - y) * size + x) * 4;
      colour[to] = rgba[from + 2];
      colour[to + 1] = rgba[from + 1];
      colour[to + 2] = rgba[from];
      colour[to + 3] = rgba[from + 3];
    }
  }
  return Buffer.concat([header, colour, Buffer.alloc(maskRow * size)]);
}

// The icon file: its header, one directory entry per image, the images.
function icon(images) {
  const head = Buffer.alloc(6);
  head.writeUInt16LE(1, 2);
  head.writeUInt16LE(images.length, 4);
  let offset = 6 + 16 * images.length;
  const entries = images.map(({ size, bytes }) => {
    const e = Buffer.alloc(16);
    e[0] = size >= 256 ? 0 : size; // 0 stands for 256
    e[1] = size >= 256 ? 0 : size;
    e.writeUInt16LE(1, 4);
    e.writeUInt16LE(32, 6);
    e.writeUInt32LE(bytes.length, 8);
    e.writeUInt32LE(offset, 12);
    offset += bytes.length;
    return e;
  });
  return Buffer.concat([head, ...entries, ...images.map((i) => i.bytes)]);
}

async function main() {
  const svg = fs.readFileSync(SVG, 'utf8');
  const src = 'data:image/svg+xml;base64,' + Buffer.from(svg).toString('base64');
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--disable-gpu', '--no-first-run', '--disable-background-networking'],
  });
  try {
    const page = await browser.newPage({ deviceScaleFactor: 1 });
    const images = [];
    for (const size of BITMAP_SIZES)
      images.push({ size, bytes: bitmap(await pixels(page, src, size), size) });
    images.push({ size: PNG_SIZE, bytes: await png(page, src, PNG_SIZE) });
    fs.mkdirSync(path.dirname(OUT), { recursive: true });
    fs.writeFileSync(OUT, icon(images));
    fs.writeFileSync(SIDE, bmp(await sidePixels(page, src), SIDE_WIDTH, SIDE_HEIGHT));
    for (const f of [OUT, SIDE])
      console.log(`wrote ${path.relative(process.cwd(), f)} (${fs.statSync(f).size} bytes)`);
  } finally {
    await browser.close();
  }
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
