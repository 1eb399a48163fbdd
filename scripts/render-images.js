#!/usr/bin/env node
// Renders the program's two pictures from their SVG sources to 192x192 PNGs:
//   web/images/logo.svg   -> web/images/logo.png   (the Melvora logo)
//   web/images/emblem.svg -> web/images/emblem.png (the Pardelo emblem)
// Uses Debian's chromium through playwright-core; the area outside the
// drawn shape stays transparent.
// Run on demand: node scripts/render-images.js
'use strict';

const fs = require('fs');
const path = require('path');
const { chromium } = require('playwright-core');

const SIZE = 192;
const dir = path.join(__dirname, '..', 'web', 'images');
const names = ['logo', 'emblem'];

async function main() {
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: [
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
  try {
    const page = await browser.newPage({
      viewport: { width: SIZE, height: SIZE },
      deviceScaleFactor: 1,
    });
    for (const name of names) {
      const svg = fs.readFileSync(path.join(dir, name + '.svg'), 'utf8');
      const src = 'data:image/svg+xml;base64,' + Buffer.from(svg).toString('base64');
      await page.setContent(
        '<!doctype html><html><head><style>' +
          'html,body{margin:0;padding:0;background:transparent;overflow:hidden}' +
          `img{display:block;width:${SIZE}px;height:${SIZE}px}` +
          `</style></head><body><img src="${src}" alt=""></body></html>`,
      );
      await page.waitForFunction(() => {
        const img = document.querySelector('img');
        return img.complete && img.naturalWidth > 0;
      });
      const out = path.join(dir, name + '.png');
      await page.screenshot({
        path: out,
        omitBackground: true,
        clip: { x: 0, y: 0, width: SIZE, height: SIZE },
      });
      console.log(
        'wrote ' + path.relative(process.cwd(), out) + ' (' + fs.statSync(out).size + ' bytes)',
      );
    }
  } finally {
    await browser.close();
  }
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
