// Start-up as the single copy on the fixed port: hand-over to the same
// version, replacing another version, and the free-port fall-back.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const net = require('node:net');
const {
  makeHome,
  start,
  call,
  exitsWithin,
  listening,
  until,
  sleep,
  windowArgs,
  PORT,
} = require('./lib');
const { holder, ours } = require('./startup-lib');

// The port the program's first window was opened on.
async function windowPort(h) {
  const recs = await h.settled(1);
  const app = recs.find((r) => r.prog === 'chromium');
  return Number(/^--app=http:\/\/127\.0\.0\.1:(\d+)\/$/.exec(app.args[0])[1]);
}

test('the same version started twice hands over and ends', async () => {
  const h1 = makeHome();
  const first = await start(h1);
  const h2 = makeHome();
  try {
    const second = await start(h2, { waitReady: false });
    const exit = await exitsWithin(second, 5000);
    assert.deepEqual(exit, { code: 0, signal: null }, 'the second ends by itself');
    const recs = await h2.settled(1);
    assert.deepEqual(recs, [
      { prog: 'chromium', args: windowArgs(h2.home, `http://127.0.0.1:${PORT}/`, 1400, 900) },
    ]);
    const ping = await first.api('/api/ping');
    assert.equal(ping.status, 200, 'the first keeps serving');
    assert.equal((await h1.settled(1)).length, 1, 'the first opened only its own window');
  } finally {
    await first.stop();
    h1.remove();
    h2.remove();
  }
});

test('another version on the port is asked to quit with its own token and replaced', async (t) => {
  for (const version of ['1.0.9', '1.2.10', '1.2.1.0', null]) {
    await t.test(`running version ${version}`, async () => {
      const old = await holder(ours(version, 'c0ffee42'));
      const h = makeHome();
      let app;
      try {
        app = await start(h, { waitReady: false });
        const up = await until(async () => {
          const r = await call(PORT, '/').catch(() => null);
          return r && r.body.includes('data-version="1.2.1"') ? r : null;
        }, 8000);
        assert.ok(up, 'the new copy serves on the fixed port');
        assert.deepEqual(
          old.quitCalls().map((q) => [q.method, q.token, q.body]),
          [['POST', 'c0ffee42', '{}']],
        );
        assert.equal(await windowPort(h), PORT);
      } finally {
        await app?.stop();
        await old.close();
        h.remove();
      }
    });
  }
});

test('a port held by something else sends the program to a free port', async (t) => {
  const cases = [
    { name: 'a foreign page', page: '<html><body>another program</body></html>' },
    {
      name: 'another identifier',
      page: '<html data-app="Other" data-version="1.2.1">var TOKEN = "abc"</html>',
    },
    { name: 'our page without a token', page: ours('0.9', null) },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const foreign = await holder(c.page);
      const h = makeHome();
      const app = await start(h, { waitReady: false });
      try {
        const port = await windowPort(h);
        assert.notEqual(port, PORT);
        const r = await call(port, '/');
        assert.ok(r.body.includes('data-app="Pardelo"'), 'our page is served on the chosen port');
        const hostOfFixed = await call(port, '/alive', { host: `127.0.0.1:${PORT}` });
        assert.equal(hostOfFixed.status, 403, 'the listen address is the chosen port');
        assert.deepEqual(foreign.quitCalls(), [], 'no quit was sent');
        assert.ok(await listening(PORT), 'the other program keeps its port');
      } finally {
        await app.stop();
        await foreign.close();
        h.remove();
      }
    });
  }

  await t.test('nothing answers within 3 seconds', async () => {
    // Accepts and reads, never answers.
    const silent = net.createServer((s) => s.resume());
    await new Promise((r) => silent.listen(PORT, '127.0.0.1', r));
    const h = makeHome();
    const t0 = Date.now();
    const app = await start(h, { waitReady: false });
    try {
      const port = await until(async () => (h.records().length ? windowPort(h) : null), 8000);
      const ms = Date.now() - t0;
      assert.ok(port && port !== PORT, 'a free port');
      assert.ok(ms >= 2900 && ms < 6000, `window after ${ms} ms`);
    } finally {
      await app.stop();
      await new Promise((r) => silent.close(r));
      h.remove();
    }
  });
});

test('a restart right after a busy run takes the fixed port; a second listener is refused', async () => {
  const h = makeHome();
  let app = await start(h);
  try {
    await h.settled(1);
    // Connections the server closes itself stay in TIME_WAIT on its port.
    for (let i = 0; i < 50; i++) await call(PORT, '/alive', { headers: { Connection: 'close' } });
    const other = net.createServer();
    const err = await new Promise((resolve) => {
      other.once('error', resolve);
      other.listen(PORT, '127.0.0.1', () => resolve(null));
    });
    assert.equal(err?.code, 'EADDRINUSE', 'a second listener on the port is refused');
    await app.stop();
    app = await start(h);
    assert.equal(app.port, PORT);
    const recs = await h.settled(2);
    assert.equal(recs.length, 2);
    assert.equal(recs[1].args[0], `--app=http://127.0.0.1:${PORT}/`);
  } finally {
    await app.stop();
    h.remove();
  }
});

test('quit: with the token the process ends about 300 ms after answering; without, it keeps running', async () => {
  const h = makeHome();
  const app = await start(h);
  try {
    const refused = await call(PORT, '/api/quit', {
      method: 'POST',
      body: '{}',
      headers: { 'X-Token': 'nope' },
    });
    assert.equal(refused.status, 403);
    assert.equal(await exitsWithin(app, 800), null, 'still running');
    const t0 = Date.now();
    const r = await app.api('/api/quit', { method: 'POST', body: '{}' });
    const answered = Date.now() - t0;
    assert.equal(r.body, '{"ok":true}\n');
    const exit = await exitsWithin(app, 3000);
    const ms = Date.now() - t0;
    assert.deepEqual(exit, { code: 0, signal: null });
    assert.ok(
      answered < 250 && ms >= 280 && ms < 1500,
      `answered after ${answered} ms, ended after ${ms} ms`,
    );
    await sleep(50);
    assert.equal(await listening(PORT), false);
  } finally {
    await app.stop();
    h.remove();
  }
});

test('every process makes a new token', async () => {
  const h = makeHome();
  const a = await start(h);
  const first = a.token;
  await a.stop();
  const b = await start(h);
  try {
    assert.match(b.token, /^[0-9a-f]{48}$/);
    assert.notEqual(b.token, first);
  } finally {
    await b.stop();
    h.remove();
  }
});

test('the program says where it serves and keeps the board, and when no browser could open it', async (t) => {
  const url = `http://127.0.0.1:${PORT}/`;
  for (const browser of ['chromium', null]) {
    await t.test(browser ? 'with a browser' : 'without a browser', async () => {
      const h = makeHome({ browser });
      const app = await start(h);
      try {
        const folder = `${h.home}/.config/Pardelo`;
        assert.equal(
          await until(() => app.stdout, 3000),
          `הלוח בכתובת ${url}, קבצי הלוח בתיקייה ${folder}\n`,
        );
        const warning =
          'לא נמצא דפדפן לפתיחת הלוח. התקינו Microsoft Edge או Chromium, או פתחו בדפדפן את הכתובת';
        if (browser) {
          await h.settled(1);
          assert.equal(app.stderr, '');
        } else {
          assert.ok(await until(() => app.stderr.includes(`${warning} ${url}`), 3000), app.stderr);
          // The address still went to the system's default browser.
          const recs = await h.settled(1);
          assert.deepEqual(
            recs.map((r) => [r.prog, r.args]),
            [['xdg-open', [url]]],
          );
        }
      } finally {
        await app.stop();
        h.remove();
      }
    });
  }
});
