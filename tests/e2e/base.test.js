// The shared window object Base in the real editor window: service calls and
// their errors, the toast, the busy layer, dialogs, Escape, Tab kept inside
// the dialog on top, links handed to the user's browser, the first-run terms
// and the heartbeat.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { session, shot } = require('./screen-lib');
const { until, sleep } = require('./lib');

const GONE = 'התוכנה לא עונה. אולי היא נסגרה? פתחו אותה שוב.';
const FAILED = 'משהו לא הצליח. נסו שוב.';

let s;
test.before(async () => {
  s = await session();
});
test.after(async () => {
  await s.close();
});

// The editor page, its first state arrived (the terms show on a new home).
async function editor(opts = {}) {
  const o = await s.open({ query: '', wait: null, ...opts });
  await o.page.waitForFunction(() => document.getElementById('aboutText').textContent !== '');
  return o;
}

const visible = (page, id) => page.evaluate((i) => !document.getElementById(i).hidden, id);

test('the first run shows the terms until they are accepted', async () => {
  const { page, context } = await editor({ at: '2025-06-20T10:00:00+03:00' });
  try {
    await page.waitForFunction(() => !document.getElementById('about').hidden);
    await shot(page, 'base-terms');
    assert.equal(await visible(page, 'firstRun'), true);
    assert.equal(await visible(page, 'aboutX'), false);
    assert.match(await page.textContent('#aboutText'), /מסך דיגיטלי לבית הכנסת/);
    // Neither Escape nor a click on the dim area closes the terms.
    await page.keyboard.press('Escape');
    await page.mouse.click(5, 300);
    assert.equal(await visible(page, 'about'), true);
    assert.equal(await page.isDisabled('#startBtn'), true);
    await page.check('#agree');
    assert.equal(await page.isDisabled('#startBtn'), false);
    await page.uncheck('#agree');
    assert.equal(await page.isDisabled('#startBtn'), true);
    await page.check('#agree');
    const accepted = page.waitForRequest((r) => r.url().endsWith('/api/accept'));
    await page.click('#startBtn');
    const req = await accepted;
    assert.equal(req.method(), 'POST');
    assert.equal(req.postData(), '{}');
    assert.equal(await visible(page, 'about'), false);
    const st = JSON.parse((await s.app.api('/api/state')).body);
    assert.equal(st.prefs.accepted, true);
  } finally {
    await context.close();
  }
  // The next start shows no terms.
  const again = await editor();
  try {
    await again.page.waitForTimeout(200);
    assert.equal(await visible(again.page, 'about'), false);
    assert.deepEqual(again.errors, []);
  } finally {
    await again.context.close();
  }
});

test("the start button calls the window's firstRunDone", async () => {
  const { page, context } = await editor();
  try {
    await page.evaluate(() =>
      Base.start('x', {
        firstRunDone: () => {
          window.doneCalls = (window.doneCalls || 0) + 1;
        },
      }),
    );
    await page.evaluate(() => Base.showAbout(true));
    await page.check('#agree');
    await page.click('#startBtn');
    assert.equal(await page.evaluate(() => window.doneCalls), 1);
  } finally {
    await context.close();
  }
});

test('api: replies, error texts and a service that is gone', async () => {
  const { page, context } = await editor();
  try {
    await page.route('**/api/gone', (r) => r.abort());
    await page.route('**/api/plain', (r) => r.fulfill({ status: 200, body: 'not json' }));
    await page.route('**/api/list', (r) => r.fulfill({ status: 200, body: '[1,"a"]' }));
    await page.route('**/api/nojson', (r) =>
      r.fulfill({ status: 500, contentType: 'application/json', body: '{"error":""}' }),
    );
    const call = (p, body, token) =>
      page.evaluate(
        async ([p, body, token]) => {
          const keep = TOKEN;
          if (token !== null) TOKEN = token;
          try {
            return { ok: await (body === null ? Base.api(p) : Base.api(p, body)) };
          } catch (e) {
            return { err: e.message, isError: e instanceof Error };
          } finally {
            TOKEN = keep;
          }
        },
        [p, body, token],
      );
    const cases = [
      { name: '204 without a body', p: '/alive', body: null, want: { ok: {} } },
      { name: 'a JSON reply', p: '/api/ping', body: null, want: { ok: { ok: true } } },
      { name: 'an array reply stays an array', p: '/api/list', body: null, want: { ok: [1, 'a'] } },
      { name: 'a body that is not JSON', p: '/api/plain', body: null, want: { ok: {} } },
      {
        name: "the service's own sentence",
        p: '/api/link',
        body: { url: 'http://x' },
        want: { err: 'קישור לא תקין', isError: true },
      },
      {
        name: 'a wrong token (plain-text 403)',
        p: '/api/ping',
        body: null,
        token: 'f00d',
        want: { err: FAILED, isError: true },
      },
      {
        name: 'an error without a sentence',
        p: '/api/nojson',
        body: null,
        want: { err: FAILED, isError: true },
      },
      {
        name: 'the service cannot be reached',
        p: '/api/gone',
        body: null,
        want: { err: GONE, isError: true },
      },
    ];
    for (const c of cases)
      assert.deepEqual(await call(c.p, c.body, c.token ?? null), c.want, c.name);
    // Every call carries the token and the JSON type, GET included; a body
    // makes it a POST.
    const seen = [];
    page.on('request', (r) => {
      if (r.url().includes('/api/ping')) seen.push(r);
    });
    await call('/api/ping', null, null);
    await call('/api/ping', [1, 'א'], null);
    const token = await page.evaluate(() => TOKEN);
    assert.equal(token, s.app.token);
    assert.deepEqual(
      seen.map((r) => [
        r.method(),
        r.headers()['x-token'],
        r.headers()['content-type'],
        r.postData() ?? null,
      ]),
      [
        ['GET', token, 'application/json', null],
        ['POST', token, 'application/json', '[1,"א"]'],
      ],
    );
  } finally {
    await context.close();
  }
});

test('toasts: one at a time, timers counted from each showing, buttons hide first', async () => {
  const { page, context } = await editor({ at: '2025-06-20T10:00:00+03:00' });
  try {
    const state = () =>
      page.evaluate(() => ({
        shown: !document.getElementById('toast').hidden,
        text: document.getElementById('toastText').textContent,
        buttons: Array.from(document.querySelectorAll('#toastBtns button')).map(
          (b) => b.textContent,
        ),
        bad: document.getElementById('toast').classList.contains('bad'),
      }));
    await page.evaluate(() => Base.toast('נשמר'));
    assert.deepEqual(await state(), { shown: true, text: 'נשמר', buttons: [], bad: false });
    await page.clock.runFor(4000);
    // A second toast replaces the first, with its own 12-second timer.
    await page.evaluate(() =>
      Base.toast('<b>שגיאה</b>', [{ label: '<i>שוב</i>', run: () => Base.toast('אחרי') }], true),
    );
    assert.deepEqual(await state(), {
      shown: true,
      text: '<b>שגיאה</b>',
      buttons: ['<i>שוב</i>'],
      bad: true,
    });
    await shot(page, 'base-toast');
    await page.clock.runFor(6000);
    assert.equal((await state()).shown, true, "the first toast's timer must not hide the second");
    await page.clock.runFor(6100);
    assert.equal((await state()).shown, false);
    // A button hides the toast before its action, so the action's toast stays.
    await page.evaluate(() => Base.toast('שאלה', [{ label: 'כן', run: () => Base.toast('אחרי') }]));
    await page.click('#toastBtns button');
    assert.deepEqual(await state(), { shown: true, text: 'אחרי', buttons: [], bad: false });
    await page.clock.runFor(4900);
    assert.equal((await state()).shown, true);
    await page.clock.runFor(200);
    assert.equal((await state()).shown, false);
    await page.evaluate(() => Base.toast('סגירה'));
    await page.click('#toastX');
    assert.equal((await state()).shown, false);
    // Missing entries of the button list are left out; the others work.
    await page.evaluate(() => {
      window.ran = 0;
      Base.toast('חסרים', [
        null,
        {
          label: 'הלאה',
          run: () => {
            window.ran += 1;
          },
        },
        undefined,
      ]);
    });
    assert.deepEqual(await state(), { shown: true, text: 'חסרים', buttons: ['הלאה'], bad: false });
    await page.click('#toastBtns button');
    assert.equal(await page.evaluate(() => window.ran), 1);
  } finally {
    await context.close();
  }
});

test('busy layer shows its text and takes every click', async () => {
  const { page, context } = await editor();
  try {
    await page.evaluate(() => Base.busy('שומרים...'));
    assert.equal(await visible(page, 'busy'), true);
    assert.equal(await page.textContent('#busyText'), 'שומרים...');
    const top = await page.evaluate(
      () => document.elementFromPoint(innerWidth / 2, 30).closest('#busy') !== null,
    );
    assert.equal(top, true);
    await page.evaluate(() => Base.busy(''));
    assert.equal(await visible(page, 'busy'), false);
    assert.equal(await page.textContent('#busyText'), 'רגע...');
  } finally {
    await context.close();
  }
});

test('dialogs: focus, Escape order, clicks outside and the ask action', async () => {
  const { page, context } = await editor({ at: '2025-06-20T10:00:00+03:00' });
  try {
    const active = () =>
      page.evaluate(() => document.activeElement.id || document.activeElement.className);
    await page.focus('#aboutBtn');
    await page.evaluate(() => Base.showAbout(false));
    await page.clock.runFor(40);
    assert.equal(await visible(page, 'aboutX'), true);
    assert.equal(await visible(page, 'firstRun'), false);
    assert.equal(await active(), 'updBtn');
    // In normal mode a click outside leaves the about dialog open.
    await page.mouse.click(5, 300);
    assert.equal(await visible(page, 'about'), true);
    await page.focus('#updBtn');
    await page.evaluate(() => {
      window.asked = 0;
      Base.ask('<b>למחוק?</b>', 'המודעה תימחק', () => {
        window.asked += 1;
      });
    });
    await page.clock.runFor(40);
    assert.equal(await page.textContent('#askTitle'), '<b>למחוק?</b>');
    assert.equal(await page.textContent('#askYes'), 'כן');
    assert.equal(await active(), 'askYes');
    await shot(page, 'base-ask');
    // A toast on show stays while Escape closes the dialogs, the ask dialog
    // (later in the page) first, and the focus goes back into the about one.
    await page.evaluate(() => Base.toast('הודעה'));
    await page.keyboard.press('Escape');
    assert.equal(await visible(page, 'askDlg'), false);
    assert.equal(await visible(page, 'about'), true);
    assert.equal(await active(), 'updBtn');
    assert.equal(await page.evaluate(() => window.asked), 0);
    await page.keyboard.press('Escape');
    assert.equal(await visible(page, 'about'), false);
    assert.equal(await active(), 'aboutBtn');
    assert.equal(await visible(page, 'toast'), true);
    await page.keyboard.press('Escape');
    assert.equal(await visible(page, 'toast'), false);
    // Cancelling, the close button and a click outside run nothing; the
    // confirming button runs the latest action once.
    const closers = [
      () => page.click('#askDlg .foot [data-close]'),
      () => page.click('#askDlg .x'),
      () => page.mouse.click(5, 300),
    ];
    for (const close of closers) {
      await page.evaluate(() =>
        Base.ask('t', 'x', 'מחיקה', () => {
          window.asked += 100;
        }),
      );
      await close();
      assert.equal(await visible(page, 'askDlg'), false);
    }
    await page.evaluate(() =>
      Base.ask('t', 'x', 'מחיקה', () => {
        window.asked += 1;
      }),
    );
    assert.equal(await page.textContent('#askYes'), 'מחיקה');
    await page.click('#askYes');
    assert.equal(await visible(page, 'askDlg'), false);
    assert.equal(await page.evaluate(() => window.asked), 1);
  } finally {
    await context.close();
  }
});

test('Tab and Shift+Tab go round the dialog on top and never reach the page behind', async () => {
  const { page, context } = await editor({ at: '2025-06-20T10:00:00+03:00' });
  // [what opens, the overlay on top]
  const cases = [
    { name: 'the first-run terms', open: () => Base.showAbout(true), top: 'about' },
    {
      name: 'a question over the about dialog',
      open: () => {
        Base.showAbout(false);
        Base.ask('t', 'x', () => {});
      },
      top: 'askDlg',
    },
    { name: 'the backups dialog', open: () => Base.open('backupDlg'), top: 'backupDlg' },
  ];
  try {
    for (const c of cases) {
      await page.focus('#aboutBtn');
      await page.evaluate(c.open);
      await page.clock.runFor(40);
      const where = () =>
        page.evaluate((top) => {
          const el = document.activeElement;
          return {
            inside: document.getElementById(top).contains(el),
            at: el.id || el.textContent.trim().slice(0, 20),
          };
        }, c.top);
      const stops = await page.evaluate(
        (top) =>
          [
            ...document.getElementById(top).querySelectorAll('a[href], input, button, select'),
          ].filter((el) => !el.disabled && el.getClientRects().length).length,
        c.top,
      );
      const first = (await where()).at;
      for (const key of ['Tab', 'Shift+Tab']) {
        const seen = [];
        for (let i = 0; i < stops + 2; i++) {
          await page.keyboard.press(key);
          const w = await where();
          assert.ok(w.inside, `${c.name}: ${key} ${i + 1} went out of the dialog, to ${w.at}`);
          seen.push(w.at);
        }
        assert.ok(seen.includes(first), `${c.name}: ${key} came round to ${first}: ${seen}`);
      }
      await page.evaluate(() => {
        for (const id of ['askDlg', 'backupDlg', 'about']) Base.close(id);
      });
    }
  } finally {
    await context.close();
  }
});

test('the about dialog is in first-run mode only for true', async () => {
  const { page, context } = await editor({ at: '2025-06-20T10:00:00+03:00' });
  try {
    await page.evaluate(() => Base.close('about'));
    const cases = [
      { first: true, firstRun: true },
      { first: false, firstRun: false },
      { first: 'yes', firstRun: false },
      { first: 1, firstRun: false },
      { first: undefined, firstRun: false },
    ];
    for (const c of cases) {
      await page.evaluate((first) => Base.showAbout(first), c.first);
      await page.clock.runFor(40);
      const what = String(c.first);
      assert.deepEqual(
        [await visible(page, 'firstRun'), await visible(page, 'aboutX')],
        [c.firstRun, !c.firstRun],
        what,
      );
      // Escape leaves the terms in place and closes the dialog otherwise.
      await page.keyboard.press('Escape');
      assert.equal(await visible(page, 'about'), c.firstRun, what);
      await page.evaluate(() => Base.close('about'));
    }
  } finally {
    await context.close();
  }
});

test('opening a dialog that is already open keeps the focus to go back to', async () => {
  const { page, context } = await editor({ at: '2025-06-20T10:00:00+03:00' });
  try {
    await page.evaluate(() => Base.close('about'));
    const active = () => page.evaluate(() => document.activeElement.id);
    await page.focus('#aboutBtn');
    await page.evaluate(() => Base.showAbout(false));
    await page.clock.runFor(40);
    assert.equal(await active(), 'updBtn');
    await page.evaluate(() => Base.showAbout(false));
    await page.clock.runFor(40);
    // An ask dialog over it, asked twice, gives the focus back to the about
    // dialog; closing that gives it back to the header button.
    await page.evaluate(() => {
      Base.ask('א', 'ב', () => {});
      Base.ask('ג', 'ד', () => {});
    });
    await page.clock.runFor(40);
    assert.equal(await active(), 'askYes');
    assert.equal(await page.textContent('#askTitle'), 'ג');
    await page.keyboard.press('Escape');
    assert.equal(await active(), 'updBtn');
    await page.keyboard.press('Escape');
    assert.equal(await visible(page, 'about'), false);
    assert.equal(await active(), 'aboutBtn');
  } finally {
    await context.close();
  }
});

test("https links and the site button go to the user's browser", async () => {
  const { page, context, errors } = await editor();
  try {
    const before = s.h.records().length;
    const href = await page.getAttribute('.sig a', 'href');
    assert.match(href, /^https?:\/\//);
    await page.evaluate(() => {
      const a = document.createElement('a');
      a.href = 'https://example.org/דף?a=1';
      a.id = 'testLink';
      a.innerHTML = '<span>קישור</span>';
      document.querySelector('.top').appendChild(a);
    });
    await page.click('#testLink span');
    await page.click('#aboutBtn');
    await page.click('#siteBtn');
    const recs = await s.h.settled(before + 2);
    // Each hand-off is started on its own: they may be recorded in any order.
    const urls = recs
      .slice(before)
      .map((r) => r.args[0])
      .sort();
    assert.deepEqual(urls, ['https://example.org/דף?a=1', href].sort());
    assert.equal(page.url().endsWith(':47893/'), true, 'the window did not navigate');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('the heartbeat asks /alive every 5 seconds without the token, however often it is started', async () => {
  const { page, context } = await editor({ at: '2025-06-20T10:00:00+03:00' });
  try {
    const beats = [];
    page.on('request', (r) => {
      // The preview frame beats for itself; the window's own beats are counted.
      if (r.url().endsWith('/alive') && r.frame() === page.mainFrame())
        beats.push(r.headers()['x-token'] ?? null);
    });
    // The window's start began it; a second start and a direct call add none.
    await page.evaluate(() => {
      Base.heartbeat();
      return Base.start('שוב');
    });
    await page.clock.runFor(15000);
    await until(() => beats.length >= 3, 2000);
    await sleep(300);
    assert.deepEqual(beats, [null, null, null]);
  } finally {
    await context.close();
  }
});
