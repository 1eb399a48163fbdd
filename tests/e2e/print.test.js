// Print jobs and the print page in the real program: /api/print opens a
// window on its job, /kit fills the page, and in chromium the page prints
// and closes itself only when asked to, and keeps the program alive.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { chromium } = require('playwright-core');
const { makeHome, start, windowArgs, sleep, until, PORT } = require('./lib');

const BASE = `http://127.0.0.1:${PORT}`;
const GONE = 'החלון הזה כבר לא פעיל. אפשר לפתוח אותו שוב מהתוכנה.\n';
const ARGS = ['--disable-gpu', '--no-first-run', '--no-default-browser-check'];

let h, app, browser;

test.before(async () => {
  h = makeHome();
  app = await start(h);
  browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ARGS });
});

test.after(async () => {
  await browser?.close();
  await app?.stop();
  h?.remove();
});

// Makes a job through /api/print and gives its identifier, read from the
// window the program opened for it.
async function printJob(body) {
  const before = h.records().length;
  const r = await app.api('/api/print', { method: 'POST', body });
  assert.deepEqual([r.status, r.body], [200, '{"ok":true}\n']);
  const recs = await h.settled(before + 1);
  const args = recs[recs.length - 1].args;
  const job = /\/kit\?auto=1&job=([0-9a-f]{20})$/.exec(args[0]);
  assert.ok(job, args[0]);
  assert.deepEqual(args, windowArgs(h.home, `${BASE}/kit?auto=1&job=${job[1]}`, 1000, 800));
  return job[1];
}

const handOver = (page) => /Core\.kitParts\(Core\.unpack\((.*)\), (.*)\);/.exec(page).slice(1);

test('/api/print makes a job whose data and parts reach the page', async () => {
  await h.settled(1); // the editor window of the start
  const cases = [
    { body: '{}', data: 'null', parts: 'null' },
    { body: '{"parts":[]}', data: 'null', parts: '[]' },
    { body: '{"data":null,"parts":null}', data: 'null', parts: 'null' },
    {
      body: '{"DATA": {"t":"</script><script>alert(1)</script>", "n": 1.50E+3}, "Parts": ["week"]}',
      data: '{"t":"\\u003c/script>\\u003cscript>alert(1)\\u003c/script>", "n": 1.50E+3}',
      parts: '["week"]',
    },
  ];
  for (const c of cases) {
    const job = await printJob(c.body);
    for (const method of ['GET', 'POST']) {
      const r = await app.api(`/kit?job=${job}`, { method, headers: { 'X-Token': '' } });
      assert.equal(r.status, 200, c.body);
      assert.equal(r.headers['content-type'], 'text/html; charset=utf-8');
      assert.equal(r.headers['cache-control'], 'no-store');
      assert.deepEqual(handOver(r.body), [c.data, c.parts], c.body);
      assert.equal(r.body.split('</script>').length - 1, 2, 'two scripts, whatever the data');
    }
  }
});

test('/kit of no job, an empty one or an unknown one is 404 with its message', async () => {
  for (const p of ['/kit', '/kit?job=', '/kit?job=0123456789abcdef0123', '/kit?auto=1']) {
    const r = await app.api(p);
    assert.deepEqual([r.status, r.body], [404, GONE], p);
    assert.equal(r.headers['content-type'], 'text/plain; charset=utf-8');
  }
  const r = await app.api('/kit', { host: 'localhost:47893' });
  assert.equal(r.status, 403);
});

// Opens the print page with print and close replaced by recorders, and
// counts the heartbeats it sends.
async function openKit(query) {
  const page = await browser.newPage();
  await page.addInitScript(() => {
    window.__log = [];
    window.print = () => {
      window.__log.push(['print', performance.now()]);
      window.dispatchEvent(new Event('afterprint'));
    };
    window.close = () => window.__log.push(['close', performance.now()]);
  });
  const beats = [];
  page.on('request', (r) => {
    if (new URL(r.url()).pathname === '/alive') beats.push(Date.now());
  });
  await page.goto(`${BASE}/kit?${query}`);
  return { page, beats };
}

test('asked with auto=1 the page prints after half a second and closes after printing', async () => {
  const job = await printJob('{"data":{"x":1},"parts":[]}');
  const { page } = await openKit(`auto=1&job=${job}`);
  try {
    await until(() => page.evaluate(() => window.__log.length >= 2), 3000);
    const log = await page.evaluate(() => window.__log);
    assert.deepEqual(
      log.map((e) => e[0]),
      ['print', 'close'],
    );
    const loaded = await page.evaluate(
      () => performance.timing.domInteractive - performance.timing.navigationStart,
    );
    assert.ok(log[0][1] >= 450, `printed at ${log[0][1]} ms, page ready at ${loaded} ms`);
    const gap = log[1][1] - log[0][1];
    assert.ok(gap >= 190 && gap < 1000, `closed ${gap} ms after printing`);
    // The job's empty kit parts give an empty page with an empty title (the
    // parser adds only the white space after the script).
    assert.deepEqual(await page.evaluate(() => [document.title, document.body.innerHTML.trim()]), [
      '',
      '',
    ]);
  } finally {
    await page.close();
  }
});

test('without auto=1 the page neither prints nor closes, and keeps the program alive', async () => {
  const job = await printJob('{"data":{"x":1}}');
  for (const query of [`job=${job}`, `job=${job}&xauto=1`, `autox=1&job=${job}`]) {
    const { page, beats } = await openKit(query);
    try {
      const t0 = Date.now();
      await until(() => beats.length >= 1, 7000);
      assert.equal(beats.length >= 1, true, `a heartbeat within 7 s (${query})`);
      const first = beats[0] - t0;
      assert.ok(first > 4000, `the first heartbeat after ${first} ms`);
      await sleep(300);
      assert.deepEqual(await page.evaluate(() => window.__log), [], query);
    } finally {
      await page.close();
    }
  }
});
