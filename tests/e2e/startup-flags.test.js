// The two command-line flags: --screen, which the start entry at sign-in
// passes (the screen window in full screen instead of the editor, the
// single-instance rules unchanged), and --quit, with which the installer
// ends the running copy before it replaces the program's files.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { makeHome, start, exitsWithin, listening, windowArgs, PORT } = require('./lib');
const { holder, ours } = require('./startup-lib');

const SCREEN = `http://127.0.0.1:${PORT}/?screen=1`;
const EDITOR = `http://127.0.0.1:${PORT}/`;

// The arguments of a full-screen screen window: the window's own, then the
// full-screen flag, then what the browser needs on this system.
function screenArgs(home) {
  const args = windowArgs(home, SCREEN, 1600, 900);
  const at = args.indexOf('--window-size=1600,900') + 1;
  return [...args.slice(0, at), '--start-fullscreen', ...args.slice(at)];
}

test('a start with --screen opens the screen in full screen and no editor', async () => {
  const h = makeHome();
  const app = await start(h, { args: ['--screen'] });
  try {
    const recs = await h.settled(1);
    assert.deepEqual(recs, [{ prog: 'chromium', args: screenArgs(h.home) }]);
  } finally {
    await app.stop();
    h.remove();
  }
});

test('a second start while a copy runs hands over, with the window it asks for', async (t) => {
  const h1 = makeHome();
  const first = await start(h1);
  t.after(async () => {
    await first.stop();
    h1.remove();
  });
  const cases = [
    ['--screen, as at sign-in', ['--screen'], (home) => screenArgs(home)],
    ['by hand', [], (home) => windowArgs(home, EDITOR, 1400, 900)],
  ];
  for (const [name, args, expected] of cases) {
    await t.test(name, async () => {
      const h2 = makeHome();
      try {
        const second = await start(h2, { args, waitReady: false });
        assert.deepEqual(await exitsWithin(second, 5000), { code: 0, signal: null });
        assert.deepEqual(await h2.settled(1), [{ prog: 'chromium', args: expected(h2.home) }]);
        assert.equal((await first.api('/api/ping')).status, 200, 'the first keeps serving');
      } finally {
        h2.remove();
      }
    });
  }
  assert.equal((await h1.settled(1)).length, 1, 'the first opened only its own window');
});

test('--quit ends the copy on the port, whatever its version, and serves nothing', async (t) => {
  // The exit status says what was found: 0 nothing of ours, 2 a copy that
  // ended, 1 one that did not.
  const cases = [
    { name: 'nothing on the port', page: null, status: 0, quits: [] },
    { name: 'a foreign program', page: '<html>another</html>', status: 0, quits: [] },
    { name: 'an older copy', page: ours('1.0.9', 'c0ffee42'), status: 2, quits: ['c0ffee42'] },
    { name: 'a copy that shows no token', page: ours('1.2.1', null), status: 1, quits: [] },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const other = c.page === null ? null : await holder(c.page);
      const h = makeHome();
      try {
        const app = await start(h, { args: ['--quit'], waitReady: false });
        assert.deepEqual(await exitsWithin(app, 5000), { code: c.status, signal: null });
        if (other)
          assert.deepEqual(
            other.quitCalls().map((q) => q.token),
            c.quits,
          );
        assert.deepEqual(h.records(), [], 'no window');
      } finally {
        await other?.close();
        h.remove();
      }
    });
  }

  await t.test('a copy that keeps the port after answering', async () => {
    const stuck = await holder(ours('1.0.9', 'ab12'), { quits: false });
    const h = makeHome();
    try {
      const app = await start(h, { args: ['--quit'], waitReady: false });
      assert.deepEqual(await exitsWithin(app, 15000), { code: 1, signal: null });
      assert.equal(stuck.quitCalls().length, 1);
    } finally {
      await stuck.close();
      h.remove();
    }
  });

  await t.test('the same version, running for real', async () => {
    const h1 = makeHome();
    const running = await start(h1);
    const h2 = makeHome();
    try {
      const app = await start(h2, { args: ['--quit'], waitReady: false });
      assert.deepEqual(await exitsWithin(app, 5000), { code: 2, signal: null });
      assert.deepEqual(await exitsWithin(running, 1000), { code: 0, signal: null });
      assert.equal(await listening(PORT), false, 'the port is free for the next start');
      assert.deepEqual(h2.records(), []);
    } finally {
      await running.stop();
      h1.remove();
      h2.remove();
    }
  });
});
