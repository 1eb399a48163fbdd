// The program's windows and what it hands to the shell, seen through
// recording stand-ins for the browser and xdg-open.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { makeHome, start, windowArgs, PORT } = require('./lib');

const base = `http://127.0.0.1:${PORT}`;

test("windows open in the browser with exactly the program's arguments", async () => {
  const h = makeHome();
  const app = await start(h);
  try {
    const first = await h.settled(1);
    assert.deepEqual(first, [
      { prog: 'chromium', args: windowArgs(h.home, `${base}/`, 1400, 900) },
    ]);
    const r = await app.api('/api/screen');
    assert.equal(r.body, '{"ok":true}\n');
    const recs = await h.settled(2);
    assert.deepEqual(recs[1], {
      prog: 'chromium',
      args: windowArgs(h.home, `${base}/?screen=1`, 1600, 900),
    });
  } finally {
    await app.stop();
    h.remove();
  }
});

test('the first browser of the list on PATH is used', async () => {
  const h = makeHome({ browser: 'google-chrome' });
  fs.copyFileSync(path.join(h.bin, 'google-chrome'), path.join(h.bin, 'chromium-browser'));
  const app = await start(h);
  try {
    const recs = await h.settled(1);
    assert.deepEqual(
      recs.map((r) => r.prog),
      ['chromium-browser'],
    );
  } finally {
    await app.stop();
    h.remove();
  }
});

test('with no browser every window falls back to the shell', async () => {
  const h = makeHome({ browser: null });
  const app = await start(h);
  try {
    await h.settled(1);
    await app.api('/api/screen');
    const recs = await h.settled(2);
    assert.deepEqual(recs, [
      { prog: 'xdg-open', args: [`${base}/`] },
      { prog: 'xdg-open', args: [`${base}/?screen=1`] },
    ]);
  } finally {
    await app.stop();
    h.remove();
  }
});

test('links: only https addresses are handed over, as one argument', async () => {
  const h = makeHome();
  const app = await start(h);
  try {
    await h.settled(1);
    const refused = [
      'http://example.org/',
      'HTTPS://example.org/',
      ' https://x',
      'file:///etc/passwd',
      'javascript:alert(1)',
      '',
    ];
    for (const url of refused) {
      const r = await app.api('/api/link', { method: 'POST', body: JSON.stringify({ url }) });
      assert.equal(r.status, 400, url);
      assert.equal(r.body, '{"error":"קישור לא תקין"}\n');
    }
    const handed = [
      'https://',
      'https://example.org/a b?x=1&y=$(touch /tmp/pwn);`id`',
      'https://שלום.example/דף',
    ];
    for (const url of handed) {
      const r = await app.api('/api/link', { method: 'POST', body: JSON.stringify({ url }) });
      assert.equal(r.status, 200, url);
    }
    // Each hand-off is started on its own, so they may be recorded in any
    // order: compared as a multiset.
    const recs = await h.settled(1 + handed.length);
    const key = (r) => JSON.stringify(r);
    assert.deepEqual(
      recs.slice(1).map(key).sort(),
      handed.map((u) => key({ prog: 'xdg-open', args: [u] })).sort(),
    );
  } finally {
    await app.stop();
    h.remove();
  }
});

test('the output folder is created under Documents and shown', async (t) => {
  const cases = [
    {
      name: 'no user-dirs file',
      dirs: null,
      expect: (home) => path.join(home, 'Documents', 'Melvora'),
    },
    {
      name: 'a Hebrew documents folder',
      dirs: 'XDG_DOCUMENTS_DIR="$HOME/מסמכים"',
      expect: (home) => path.join(home, 'מסמכים', 'Melvora'),
    },
    {
      name: 'documents set to the home folder itself',
      dirs: 'XDG_DOCUMENTS_DIR="$HOME/"',
      expect: (home) => path.join(home, 'Documents', 'Melvora'),
    },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const h = makeHome();
      if (c.dirs) {
        fs.mkdirSync(path.join(h.home, '.config'));
        fs.writeFileSync(
          path.join(h.home, '.config', 'user-dirs.dirs'),
          `# written by the desktop\nXDG_DESKTOP_DIR="$HOME/Desktop"\n${c.dirs}\n`,
        );
      }
      const app = await start(h);
      try {
        await h.settled(1);
        const want = c.expect(h.home);
        assert.equal(fs.existsSync(want), false);
        const r = await app.api('/api/folder', { method: 'POST', body: '{}' });
        assert.equal(r.body, '{"ok":true}\n');
        assert.ok(fs.statSync(want).isDirectory());
        const recs = await h.settled(2);
        assert.deepEqual(recs[1], { prog: 'xdg-open', args: [want] });
      } finally {
        await app.stop();
        h.remove();
      }
    });
  }
});
