// The screen's zones in landscape and portrait windows, measured; the top
// bar, Escape and the preview variant; resizing; and screenshots of every
// theme at three window sizes, kept under test-output/screens.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { BASE, session, board, shot } = require('./screen-lib');
const { until } = require('./lib');

let s;
test.before(async () => {
  s = await session();
});
test.after(async () => {
  await s.close();
});

const ZONES = ['pPray', 'sMid', 'pZ', 'pMed'];

// The zones shown, rightmost first, with their boxes in pixels.
function zones(page) {
  return page.evaluate(
    (ids) =>
      ids
        .map((id) => {
          const el = document.getElementById(id);
          const r = el.getBoundingClientRect();
          return { id, shown: !el.hidden && r.width > 0, x: r.x, y: r.y, w: r.width, h: r.height };
        })
        .filter((z) => z.shown)
        .sort((a, b) => a.y - b.y || b.x - a.x),
    ZONES,
  );
}

const near = (a, b, what) => assert.ok(Math.abs(a - b) < 1.5, `${what}: ${a} is not ${b}`);

test('zones in landscape: order, fixed widths and the flexible column', async () => {
  const W = 1920;
  const vw = W / 100;
  const body = W - 2 * 1.8 * vw;
  const gap = 1.4 * vw;
  const cases = [
    {
      name: 'default',
      layout: {},
      want: [
        ['pPray', 24 * vw],
        ['sMid', null],
        ['pZ', 24 * vw],
      ],
    },
    {
      name: 'announcements and pictures',
      layout: { r: 'none', c: 'slides', l: 'media' },
      want: [
        ['sMid', null],
        ['pMed', 30 * vw],
      ],
    },
    {
      name: 'pictures in the centre',
      layout: { r: 'slides', c: 'media', l: 'pray' },
      want: [
        ['sMid', 32 * vw],
        ['pMed', null],
        ['pPray', 24 * vw],
      ],
    },
    {
      name: 'centre skipped: the second column flexes',
      layout: { r: 'slides', c: 'zmanim', l: 'media' },
      settings: { showZ: false },
      want: [
        ['sMid', 32 * vw],
        ['pMed', null],
      ],
    },
    {
      name: 'centre skipped, one zone left',
      layout: { r: 'media', c: 'pray', l: 'none' },
      settings: { showPray: false, showShab: false },
      want: [['pMed', null]],
    },
    {
      name: 'nothing can be shown',
      layout: { r: 'pray', c: 'zmanim', l: 'none' },
      settings: { showPray: false, showShab: false, showZ: false },
      want: [['sMid', null]],
    },
    {
      name: 'the box alone keeps the prayers zone',
      layout: { r: 'pray', c: 'slides', l: 'none' },
      settings: { showPray: false },
      want: [
        ['pPray', 24 * vw],
        ['sMid', null],
      ],
    },
  ];
  const { page, context } = await s.open({ at: '2025-06-18T12:00:00+03:00' });
  try {
    for (const c of cases) {
      await s.save(board({ settings: { layout: c.layout, ...c.settings } }));
      await page.evaluate(() => window.__refresh());
      const got = await zones(page);
      assert.deepEqual(
        got.map((z) => z.id),
        c.want.map((w) => w[0]),
        c.name,
      );
      const fixed = c.want.reduce((sum, w) => sum + (w[1] || 0), 0);
      const flex = body - fixed - gap * (c.want.length - 1);
      got.forEach((z, i) => near(z.w, c.want[i][1] ?? flex, `${c.name} ${z.id}`));
      // Columns run from the right edge leftwards, one gap apart.
      near(got[0].x + got[0].w, W - 1.8 * vw, `${c.name} right edge`);
      for (let i = 1; i < got.length; i++)
        near(got[i - 1].x - gap, got[i].x + got[i].w, `${c.name} gap ${i}`);
    }
  } finally {
    await context.close();
  }
});

test('zones in a portrait window: the centre across the top, the rest under it', async () => {
  const cases = [
    {
      name: 'announcements over pictures',
      layout: { r: 'none', c: 'slides', l: 'media' },
      rows: [['sMid'], ['pMed']],
    },
    { name: 'default', layout: {}, rows: [['sMid'], ['pPray', 'pZ']] },
    {
      name: 'centre skipped: the first zone goes first',
      layout: { r: 'media', c: 'zmanim', l: 'slides' },
      settings: { showZ: false },
      rows: [['pMed'], ['sMid']],
    },
    {
      name: 'one zone fills the body',
      layout: { r: 'none', c: 'slides', l: 'none' },
      rows: [['sMid']],
    },
  ];
  const { page, context } = await s.open({
    at: '2025-06-18T12:00:00+03:00',
    width: 1080,
    height: 1920,
  });
  try {
    assert.equal(await page.$eval('#screen', (e) => e.classList.contains('s-portrait')), true);
    for (const c of cases) {
      await s.save(board({ settings: { layout: c.layout, ...c.settings } }));
      await page.evaluate(() => window.__refresh());
      const got = await zones(page);
      assert.deepEqual(
        got.map((z) => z.id),
        c.rows.flat(),
        c.name,
      );
      const top = got[0];
      const full = 1080 - 2 * 2.4 * 10.8;
      near(top.w, full, `${c.name} top width`);
      if (c.rows.length === 1) continue;
      const second = got.slice(1);
      second.forEach((z) => assert.ok(z.y > top.y + top.h, `${c.name}: ${z.id} under the top`));
      assert.ok(
        Math.abs(second[0].h / top.h - 1.15) < 0.01,
        `${c.name}: rows 1 to ${second[0].h / top.h}`,
      );
      const gap = 2.4 * 10.8;
      const w = second.length === 2 ? (full - gap) / 2 : full;
      second.forEach((z) => near(z.w, w, `${c.name} ${z.id}`));
      if (second.length === 2)
        assert.ok(second[0].x > second[1].x, 'the first of the row is on the right');
    }
  } finally {
    await context.close();
  }
});

test('a resize switches the form 250 ms after the last resize event', async () => {
  await s.save(board({ settings: { layout: { r: 'none', c: 'slides', l: 'media' } } }));
  const { page, context } = await s.open({ at: '2025-06-18T12:00:00+03:00' });
  try {
    const portrait = () => page.$eval('#screen', (e) => e.classList.contains('s-portrait'));
    assert.equal(await portrait(), false);
    await page.setViewportSize({ width: 1080, height: 1920 });
    await page.clock.runFor(200);
    assert.equal(await portrait(), false);
    await page.clock.runFor(100);
    assert.equal(await portrait(), true);
    assert.deepEqual(
      (await zones(page)).map((z) => z.id),
      ['sMid', 'pMed'],
    );
    // Only more than 1.05 times higher than wide is portrait.
    await page.setViewportSize({ width: 1000, height: 1050 });
    await page.clock.runFor(300);
    assert.equal(await portrait(), false);
  } finally {
    await context.close();
  }
});

test('the top bar: shown on opening and on mouse movement, hidden 3 s later', async () => {
  await s.save(board());
  const { page, context } = await s.open({ at: '2025-06-18T12:00:00+03:00' });
  try {
    const bar = () =>
      page.evaluate(() => ({
        on: getComputedStyle(document.getElementById('scrBar')).pointerEvents !== 'none',
        cursor: getComputedStyle(document.getElementById('sMid')).cursor,
      }));
    assert.deepEqual(await bar(), { on: true, cursor: 'auto' });
    assert.equal(await page.textContent('#fsBtn'), '⛶ מסך מלא');
    assert.equal(await page.getAttribute('#scrX', 'aria-label'), 'סגירת התצוגה');
    await page.clock.runFor(3100);
    assert.deepEqual(await bar(), { on: false, cursor: 'none' });
    await page.mouse.move(400, 400);
    await page.mouse.move(500, 420);
    assert.deepEqual(await bar(), { on: true, cursor: 'auto' });
    await page.clock.runFor(2000);
    await page.mouse.move(520, 420);
    await page.clock.runFor(2000);
    assert.equal((await bar()).on, true, 'counted from the last movement');
    await page.clock.runFor(1100);
    assert.equal((await bar()).on, false);
    // Full screen on and off again.
    await page.mouse.move(600, 420);
    await page.click('#fsBtn');
    await page.waitForFunction(() => document.fullscreenElement === document.documentElement);
    await page.click('#fsBtn');
    await page.waitForFunction(() => document.fullscreenElement === null);
  } finally {
    await context.close();
  }
});

test("Escape closes the screen window, or leaves the browser's own full screen", async () => {
  await s.save(board());
  const size = { width: 1280, height: 720 };
  const cases = [
    {
      name: 'Escape in a window smaller than the screen',
      how: 'Escape',
      screen: { width: 1920, height: 1080 },
      closes: true,
    },
    { name: 'the close button', how: 'scrX', screen: { width: 1920, height: 1080 }, closes: true },
    { name: 'the close button in full screen', how: 'scrX', screen: size, closes: true },
    // A window as large as the screen with no element in full screen is
    // the browser's own full screen (F11): Escape asks for a window 80% of
    // the screen, in its middle, and the board stays.
    {
      name: "Escape in the browser's own full screen",
      how: 'Escape',
      screen: size,
      closes: false,
      asks: [
        ['size', 1024, 576],
        ['place', 128, 72],
      ],
    },
  ];
  for (const c of cases) {
    // A window that a script may close, as the program's own windows are.
    const context = await s.browser.newContext({ viewport: size, screen: c.screen });
    try {
      const opener = await context.newPage();
      const opened = context.waitForEvent('page');
      await opener.evaluate((url) => {
        window.open(url);
      }, `${BASE}/?screen=1`);
      const page = await opened;
      await page.waitForFunction(() => document.querySelector('#sClock span').textContent !== '');
      // The requests to move and size the window, as the page makes them.
      await page.evaluate(() => {
        window.asked = [];
        window.resizeTo = (w, h) => window.asked.push(['size', w, h]);
        window.moveTo = (x, y) => window.asked.push(['place', x, y]);
      });
      const closed = page.waitForEvent('close', { timeout: c.closes ? 5000 : 1000 }).then(
        () => true,
        () => false,
      );
      // The window may be gone before the key or the click is over.
      if (c.how === 'Escape') await page.keyboard.press('Escape').catch(() => {});
      else await page.click('#scrX').catch(() => {});
      assert.equal(await closed, c.closes, c.name);
      if (c.closes) continue;
      assert.deepEqual(await page.evaluate(() => window.asked), c.asks, c.name);
      assert.equal(
        await page.$eval('#scrBar', (b) => b.classList.contains('s-on')),
        true,
        `${c.name}: the bar shows`,
      );
    } finally {
      await context.close();
    }
  }
});

test('the preview has no top bar and ignores Escape and the mouse', async () => {
  await s.save(board());
  const { page, context } = await s.open({
    query: '?screen=1&preview=1',
    at: '2025-06-18T12:00:00+03:00',
    width: 640,
    height: 360,
  });
  try {
    assert.equal(await page.$eval('#scrBar', (b) => b.hidden), true);
    await page.mouse.move(100, 100);
    await page.keyboard.press('Escape');
    await page.clock.runFor(500);
    assert.equal(page.isClosed(), false);
    assert.equal(await page.$eval('#sMid', (e) => getComputedStyle(e).cursor), 'auto');
    assert.equal(
      await page.evaluate(() => document.documentElement.classList.contains('pv')),
      true,
    );
    // The rest of the board runs as on the screen.
    const beats = [];
    page.on('request', (r) => {
      if (r.url().endsWith('/alive')) beats.push(r.url());
    });
    await page.clock.runFor(5000);
    await page.waitForTimeout(100);
    assert.equal(beats.length, 1);
    await shot(page, 'screen-preview-640x360');
  } finally {
    await context.close();
  }
});

test('a hidden preview keeps loading and starts its running line once it is shown', async () => {
  await s.save(board({ settings: { shul: 'לפני', ticker: 'שיעור דף יומי' } }));
  const { page, context, errors } = await s.open({
    query: '',
    wait: null,
    at: '2025-06-18T12:00:00+03:00',
    width: 1280,
    height: 720,
  });
  try {
    // The editor's preview frame, loaded again while it is not displayed.
    await page.waitForFunction(() => document.getElementById('pv').src.includes('preview=1'));
    await page.evaluate(() => {
      const frame = document.getElementById('pv');
      frame.style.display = 'none';
      frame.src = '/?screen=1&preview=1&hidden=1';
    });
    let preview;
    await until(() => (preview = page.frames().find((f) => f.url().includes('hidden=1'))), 3000);
    // A frame that is not displayed draws no frames: its state is polled.
    const name = () => preview.evaluate(() => document.getElementById('sName')?.textContent);
    assert.equal(
      await until(async () => (await name()) === 'לפני', 5000),
      true,
      'the first load drew',
    );
    const tickers = () =>
      preview.evaluate(() =>
        document
          .getAnimations()
          .filter(
            (a) =>
              a.effect &&
              a.effect.target &&
              a.effect.target.id === 'sTkT' &&
              a.playState === 'running',
          )
          .map((a) => a.effect.getTiming().duration),
      );
    assert.deepEqual(await tickers(), [], 'a frame of no size runs no line');
    // The 20-second loads go on.
    await s.save(board({ settings: { shul: 'אחרי', ticker: 'שיעור דף יומי' } }));
    await page.clock.runFor(20000);
    assert.equal(
      await until(async () => (await name()) === 'אחרי', 3000),
      true,
      'the next load drew',
    );
    // Shown, the frame gets a size, and the line starts 250 ms after the
    // resize event, which comes with the frame's next rendering.
    await page.evaluate(() => {
      Object.assign(document.getElementById('pv').style, {
        display: 'block',
        width: '640px',
        height: '360px',
      });
    });
    const running = await until(
      async () => {
        await page.clock.runFor(300);
        const found = await tickers();
        return found.length ? found : null;
      },
      3000,
      100,
    );
    assert.equal(running?.length, 1, 'the line runs');
    assert.ok(Number.isFinite(running[0]) && running[0] > 0, `duration ${running[0]}`);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('the editor page shows its header and nothing of the board', async () => {
  const { page, context } = await s.open({ query: '', wait: null, width: 1280, height: 720 });
  try {
    await page.waitForFunction(() => document.getElementById('aboutText').textContent !== '');
    assert.equal(await page.isVisible('header.top'), true);
    assert.equal(await page.isVisible('#screen'), false);
    assert.equal(await page.textContent('.brand h1'), 'Melvora');
    await page.evaluate(() => Base.close('about'));
    await shot(page, 'editor-header-1280x720');
  } finally {
    await context.close();
  }
});

// A full board for the screenshots: a logo, a long name, announcements of
// two kinds, a picture and a running line.
async function showcase() {
  const logo = await s.upload(
    'image/png',
    require('node:fs').readFileSync(
      require('node:path').join(__dirname, '..', '..', 'web', 'images', 'emblem.png'),
    ),
  );
  const pic = await s.upload(
    'image/png',
    await s.picture('שבת שלום', { width: 1200, height: 1500 }),
  );
  return (theme, layout) =>
    board({
      settings: {
        theme,
        logo,
        layout,
        shul: 'בית הכנסת "אהל יצחק"',
        sub: 'נוסח אשכנז · רחוב הרב קוק 12, ירושלים',
        ticker:
          'ברוכים הבאים! שיעור דף יומי בכל ערב אחרי ערבית עם הרב כהן · נא לכבות טלפונים ניידים בזמן התפילה',
        secs: 60,
      },
      slides: [
        {
          k: 'mazal',
          title: 'מזל טוב!',
          text: 'למשפחת לוי להולדת הבת\nשתזכו לגדלה לתורה לחופה ולמעשים טובים',
          sub: 'הקידוש בשבת אחרי התפילה',
        },
        {
          k: 'shiur',
          title: 'שיעור בגמרא',
          text: 'מסכת ברכות, כל יום אחרי שחרית',
          sub: 'עם הרב אברהם',
        },
      ],
      media: [{ file: pic, name: 'שבת' }],
    });
}

test('screenshots of every theme at three sizes', async () => {
  const doc = await showcase();
  const sizes = [
    [1920, 1080],
    [1280, 720],
    [1080, 1920],
  ];
  // Friday evening shows the Shabbat item first; a weekday evening the
  // announcements themselves.
  const moments = [
    { at: '2025-06-20T18:22:00+03:00', themes: ['blue', 'green', 'wine'] },
    { at: '2025-06-18T19:41:00+03:00', themes: ['purple', 'brown', 'black'] },
  ];
  for (const [width, height] of sizes) {
    for (const m of moments) {
      const { page, context, errors } = await s.open({ at: m.at, width, height });
      try {
        for (const [i, theme] of m.themes.entries()) {
          const layout = i === 1 ? { r: 'pray', c: 'slides', l: 'media' } : {};
          await s.save(doc(theme, layout));
          await page.evaluate(() => window.__refresh());
          await page.waitForFunction(() =>
            Array.from(document.querySelectorAll('#screen img')).every(
              (e) => e.hidden || (e.complete && e.naturalWidth > 0),
            ),
          );
          // Past the top bar's time and the first fade, which run on the
          // real clock.
          if (i === 0) {
            await page.clock.runFor(3100);
            await page.waitForTimeout(1100);
          }
          // Nothing of the board is cut off.
          const over = await page.evaluate(() => {
            const out = [];
            for (const id of ['sName', 'sClock', 'sHeb', 'sPar', 'sPray', 'sShab', 'sZ']) {
              const el = document.getElementById(id);
              if (!el || el.offsetParent === null) continue;
              const box = el.closest('.s-pane, .s-head').getBoundingClientRect();
              const r = el.getBoundingClientRect();
              if (r.bottom > box.bottom + 1 || r.left < box.left - 1 || r.right > box.right + 1)
                out.push(id);
              if (el.tagName === 'UL' && el.scrollHeight > el.clientHeight + 1)
                out.push(id + ' overflows');
            }
            document.querySelectorAll('#sMid .s-item').forEach((it, n) => {
              if (it.scrollHeight > it.clientHeight + 1) out.push(`announcement ${n} overflows`);
            });
            return out;
          });
          assert.deepEqual(over, [], `${theme} ${width}x${height}`);
          await shot(page, `screen-${theme}-${width}x${height}`);
        }
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    }
  }
});
