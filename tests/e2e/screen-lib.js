// Shared pieces of the browser tests of the board window: the real program
// in a temporary home, Debian's chromium driven by playwright-core, a board
// saved through /api/data, and the page opened on a clock the test holds.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { chromium } = require('playwright-core');
const { ROOT, PORT, makeHome, start } = require('./lib');

const BASE = `http://127.0.0.1:${PORT}`;
const SHOTS = path.join(ROOT, 'test-output', 'screens');
const ARGS = [
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

// The program and one browser for a whole test file. close() stops both and
// removes the home; restart() starts the program again in the same home.
// `bin` and `env` choose another build of the program and add to its
// environment.
async function session({ bin, env = {} } = {}) {
  const h = makeHome();
  let app = await start(h, { bin, extraEnv: env });
  let browser;
  try {
    browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ARGS });
  } catch (e) {
    await app.stop();
    h.remove();
    throw e;
  }
  return {
    h,
    app,
    browser,
    async restart() {
      await app.stop();
      app = await start(h, { bin, extraEnv: env });
      this.app = app;
    },
    // Saves a board document (any JSON value) as the editor does.
    async save(doc) {
      const r = await app.api('/api/data', { method: 'POST', body: JSON.stringify(doc) });
      if (r.status !== 200) throw new Error(`save failed: ${r.status} ${r.body}`);
    },
    // Opens a page of the program in a new context whose clock is paused at
    // `at` (a Date, or an ISO text); the browser's own zone is `tz`. The
    // screen is as large as the window unless `screen` says otherwise; `init`
    // runs in every page before the page's own scripts. Resolves
    // { page, context, errors } once the page's first load has drawn.
    async open({
      query = '?screen=1',
      at,
      tz = 'Asia/Jerusalem',
      width = 1920,
      height = 1080,
      screen,
      init,
      wait = '#sClock span',
    } = {}) {
      const context = await browser.newContext({
        viewport: { width, height },
        screen,
        timezoneId: tz,
        locale: 'he-IL',
      });
      if (init) await context.addInitScript(init);
      const page = await context.newPage();
      const errors = [];
      page.on('pageerror', (e) => errors.push(e.message));
      page.on('dialog', (d) => {
        errors.push(`dialog: ${d.message()}`);
        d.dismiss().catch(() => {});
      });
      // The clock runs between install and pauseAt, and pausing can only go
      // forward: install it a minute early, so that a slow machine never
      // finds the moment already past.
      if (at !== undefined) await page.clock.install({ time: new Date(at) - 60000 });
      if (at !== undefined) await page.clock.pauseAt(new Date(at));
      await page.goto(BASE + '/' + query);
      if (wait)
        await page.waitForFunction((sel) => {
          const el = document.querySelector(sel);
          return el && el.textContent !== '';
        }, wait);
      return { page, context, errors };
    },
    // Stores a picture or PDF page in the media store; resolves its file name.
    async upload(type, bytes) {
      const body = JSON.stringify({
        data: `data:${type};base64,${Buffer.from(bytes).toString('base64')}`,
      });
      const r = await app.api('/api/mediaput', { method: 'POST', body });
      if (r.status !== 200) throw new Error(`upload failed: ${r.status} ${r.body}`);
      return JSON.parse(r.body).file;
    },
    // A picture drawn by the browser: a PNG of width x height showing `text`
    // on a gradient, so that a screenshot shows which picture is up.
    async picture(text, { width = 1200, height = 900, from = '#1d4e89', to = '#f0c04f' } = {}) {
      const p = await browser.newPage({ viewport: { width, height } });
      await p.setContent(
        `<body style="margin:0;display:grid;place-items:center;height:100vh;background:linear-gradient(135deg,${from},${to});font:bold 120px 'Noto Sans Hebrew','Noto Sans',sans-serif;color:#fff;direction:rtl">${text}</body>`,
      );
      const png = await p.screenshot();
      await p.close();
      return png;
    },
    // An A4 PDF page holding `text`.
    async pdf(text) {
      const p = await browser.newPage();
      await p.setContent(
        `<body style="font:bold 48px 'Noto Sans Hebrew','Noto Sans',sans-serif;direction:rtl;text-align:center;padding-top:200px">${text}</body>`,
      );
      const bytes = await p.pdf({ format: 'A4', printBackground: true });
      await p.close();
      return bytes;
    },
    async close() {
      await browser.close().catch(() => {});
      await app.stop();
      h.remove();
    },
  };
}

// A board document: a new document's shape with the given settings and
// lists put over it (the page cleans it on load).
function board({ settings = {}, rows, slides = [], media = [], over = {} } = {}) {
  const doc = { v: 1, settings: { city: 'jerusalem', ...settings }, slides, media, over };
  if (rows) doc.rows = rows;
  return doc;
}

// Text of an element, or null when it is missing or not displayed.
function shownText(page, sel) {
  return page.evaluate((s) => {
    const el = document.querySelector(s);
    if (!el) return null;
    let e = el;
    while (e) {
      if (getComputedStyle(e).display === 'none') return null;
      e = e.parentElement;
    }
    return el.textContent;
  }, sel);
}

// The rows of a list: name (without the countdown), countdown, time and
// marking ('past', 'next' or '').
function listRows(page, id) {
  return page.$$eval(`#${id} li`, (lis) =>
    lis.map((li) => {
      const n = li.querySelector('.s-n');
      const cd = n && n.querySelector('small');
      const t = li.querySelector('.s-t');
      return {
        n: n ? n.firstChild.textContent : '',
        cd: cd ? cd.textContent : '',
        t: t ? t.textContent : '',
        mark: li.classList.contains('s-next')
          ? 'next'
          : li.classList.contains('s-past')
            ? 'past'
            : '',
      };
    }),
  );
}

// The announcement items drawn, each part by name, and which is shown.
function slideItems(page) {
  return page.$$eval('#sMid .s-item', (items) =>
    items.map((it) => {
      const part = (c) => {
        const e = it.querySelector(c);
        return e ? e.textContent : '';
      };
      return {
        sign: part('.s-sign'),
        kind: part('.s-kind'),
        title: part('.s-title'),
        text: part('.s-text'),
        sub: part('.s-sub'),
        on: it.classList.contains('on'),
      };
    }),
  );
}

function shot(page, name) {
  fs.mkdirSync(SHOTS, { recursive: true });
  return page.screenshot({ path: path.join(SHOTS, `${name}.png`) });
}

// Resolves once the editor's sections took the board and drew every card
// (a large board's cards off screen are built after the first paint).
function sectionsDrawn(page) {
  return page.waitForFunction(() => {
    const el = document.getElementById('sections');
    return !el.inert && !el.hasAttribute('aria-busy');
  });
}

// Every halachic time the board can show, in the settings' order.
const ALL_TILES = [
  'alot',
  'misheyakir',
  'netz',
  'shmaMGA',
  'shmaGRA',
  'tfilaMGA',
  'tfilaGRA',
  'chatzot',
  'minchaG',
  'minchaK',
  'plag',
  'shkia',
  'tzeit',
];

module.exports = {
  BASE,
  SHOTS,
  ALL_TILES,
  session,
  board,
  sectionsDrawn,
  shownText,
  listRows,
  slideItems,
  shot,
};
