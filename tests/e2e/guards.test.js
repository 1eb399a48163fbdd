// The request front of the real program: the host guard, the token and
// method guard of API routes, body reading and the header time-out.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { makeHome, start, call, raw, sleep, PORT } = require('./lib');

const BAD_DATA = '{"error":"המידע שנשלח לא תקין"}\n';

test('request front', async (t) => {
  const h = makeHome();
  const app = await start(h);
  t.after(async () => {
    await app.stop();
    h.remove();
  });
  const tok = app.token;

  await t.test('the page token is 48 lowercase hex digits and the same on every page', async () => {
    assert.match(tok, /^[0-9a-f]{48}$/);
    const again = await call(PORT, '/?screen=1');
    assert.equal(again.status, 200);
    assert.ok(again.body.includes(`var TOKEN = "${tok}";`));
    assert.equal(again.headers['content-type'], 'text/html; charset=utf-8');
    assert.equal(again.headers['cache-control'], 'no-store');
    assert.equal(again.headers['x-frame-options'], 'SAMEORIGIN');
  });

  await t.test('a foreign Host is refused on every route', async () => {
    const hosts = ['localhost:47893', '127.0.0.1:1234', '127.0.0.1', '[::1]:47893'];
    for (const host of hosts) {
      for (const p of ['/', '/alive', '/api/ping', '/gosite']) {
        const r = await call(PORT, p, { host, headers: { 'X-Token': tok } });
        assert.equal(r.status, 403, `${host} ${p}`);
        assert.equal(r.body, 'forbidden\n');
        assert.equal(r.headers['content-type'], 'text/plain; charset=utf-8');
      }
    }
    const none = await raw(PORT, 'GET /alive HTTP/1.1\r\nConnection: close\r\n\r\n');
    assert.match(none.text, /^HTTP\/1\.1 403 /);
    const two = await raw(
      PORT,
      `GET /alive HTTP/1.1\r\nHost: 127.0.0.1:${PORT}\r\nHost: 127.0.0.1:${PORT}\r\nConnection: close\r\n\r\n`,
    );
    assert.match(two.text, /^HTTP\/1\.1 403 /);
    assert.ok(two.text.endsWith('forbidden\n'));
    assert.equal(
      (await h.settled(1)).length,
      1,
      'only the start-up window; /gosite opened nothing',
    );
  });

  await t.test('a wrong token is refused before the method is looked at', async () => {
    const tokens = [
      undefined,
      '',
      tok.slice(0, 47),
      tok + '0',
      tok.toUpperCase(),
      tok.replace(/.$/, (c) => (c === '0' ? '1' : '0')),
    ];
    for (const bad of tokens) {
      for (const method of ['GET', 'POST', 'PUT', 'DELETE']) {
        const headers = bad === undefined ? {} : { 'X-Token': bad };
        const r = await call(PORT, '/api/ping', { method, headers });
        assert.equal(r.status, 403, `${bad} ${method}`);
        assert.equal(r.body, 'forbidden\n');
      }
    }
  });

  await t.test('only GET and POST reach an API route', async () => {
    for (const method of ['PUT', 'DELETE', 'OPTIONS', 'PATCH', 'HEAD']) {
      const r = await app.api('/api/ping', { method });
      assert.equal(r.status, 405, method);
      assert.equal(r.body, method === 'HEAD' ? '' : 'method\n');
    }
    for (const method of ['GET', 'POST']) {
      const r = await app.api('/api/ping', {
        method,
        body: method === 'POST' ? 'anything at all' : undefined,
      });
      assert.equal(r.status, 200);
      assert.equal(r.body, '{"ok":true}\n');
      assert.equal(r.headers['content-type'], 'application/json; charset=utf-8');
      assert.equal(r.headers['cache-control'], 'no-store');
    }
  });

  await t.test('paths outside the table answer 404', async () => {
    for (const p of [
      '/index.html',
      '/api/nothing',
      '/api/PING',
      '/api/ping/',
      '//',
      '/alive/x',
      '/kit2',
      '/%2F',
    ]) {
      const r = await app.api(p);
      assert.equal(r.status, 404, p);
      assert.equal(r.body, '404 page not found\n');
    }
    const q = await call(PORT, '/api/ping?x=1', { headers: { 'X-Token': tok } });
    assert.equal(q.status, 200, 'the query plays no part in the choice of route');
  });

  await t.test('the host-only routes need no token and take any method', async () => {
    for (const method of ['GET', 'POST', 'PUT', 'DELETE', 'OPTIONS']) {
      const r = await call(PORT, '/alive', { method });
      assert.equal(r.status, 204, method);
      assert.equal(r.body, '');
    }
    const before = (await h.settled(1)).length;
    const r = await call(PORT, '/gosite', { method: 'POST' });
    assert.equal(r.status, 204);
    assert.equal(r.body, '');
    const recs = await h.settled(before + 1);
    assert.equal(recs.length, before + 1);
    assert.deepEqual(recs.at(-1), { prog: 'xdg-open', args: ['https://pardelo.org/'] });
  });

  await t.test('bodies that cannot be read get the invalid-data reply', async () => {
    const bodies = [
      undefined,
      '',
      '   ',
      'not json',
      '{"url":',
      '{"url":5}',
      '{"url":null}',
      '["https://x"]',
      '{"url":"https://x",}',
    ];
    for (const body of bodies) {
      const r = await app.api('/api/link', { method: body === undefined ? 'GET' : 'POST', body });
      assert.equal(r.status, 400, String(body));
      assert.equal(r.body, BAD_DATA);
      assert.equal(r.headers['content-type'], 'application/json; charset=utf-8');
    }
  });

  await t.test('member names ignore case and text after the value is ignored', async () => {
    const before = (await h.settled(1)).length;
    for (const body of [
      '{"URL":"https://a.example/1"}',
      '{"Url":"https://a.example/2"} and then {garbage',
      '  {"url":"https://a.example/3"}{"url":"x"}',
    ]) {
      const r = await app.api('/api/link', { method: 'POST', body });
      assert.equal(r.status, 200, body);
      assert.equal(r.body, '{"ok":true}\n');
    }
    // Hand-offs are started on their own and may be recorded in any order.
    const opened = (await h.settled(before + 3)).slice(before).map((x) => x.args);
    assert.deepEqual(opened.map((a) => a.join('\0')).sort(), [
      'https://a.example/1',
      'https://a.example/2',
      'https://a.example/3',
    ]);
  });

  await t.test('the body limit is 40 MiB, with a length or chunked', async () => {
    const limit = 40 * 1024 * 1024;
    const json = '{"url":"https://big.example/"}';
    const exact = json + ' '.repeat(limit - json.length);
    const ok = await app.api('/api/link', { method: 'POST', body: exact });
    assert.equal(ok.status, 200, 'a body of exactly 40 MiB is read');

    const over = exact + ' ';
    const withLength = await app.api('/api/link', { method: 'POST', body: over });
    assert.equal(withLength.status, 400);
    assert.equal(withLength.body, BAD_DATA);
    assert.equal(withLength.closed, true);

    const chunked = await app.api('/api/link', {
      method: 'POST',
      body: over,
      headers: { 'Transfer-Encoding': 'chunked' },
    });
    assert.equal(chunked.status, 400);
    assert.equal(chunked.body, BAD_DATA);
    assert.equal(chunked.closed, true);
  });

  await t.test('a slow header is cut off at 10 s while others are served', async () => {
    const net = require('node:net');
    const t0 = Date.now();
    const sock = net.connect(PORT, '127.0.0.1');
    const closed = new Promise((resolve) => sock.on('close', () => resolve(Date.now() - t0)));
    sock.on('error', () => {});
    const bytes = `GET /alive HTTP/1.1\r\nHost: 127.0.0.1:${PORT}\r\nX-Pad: ${'a'.repeat(40)}\r\n\r\n`;
    let i = 0;
    const timer = setInterval(() => {
      if (i < bytes.length && !sock.destroyed) sock.write(bytes[i++]);
    }, 1000);
    await sleep(3000);
    const other = await call(PORT, '/alive');
    assert.equal(other.status, 204, 'another client is served meanwhile');
    const ms = await closed;
    clearInterval(timer);
    assert.ok(ms >= 9500 && ms <= 12000, `closed after ${ms} ms`);
    assert.ok(i < bytes.length, 'the header never completed');
  });

  await t.test('a keep-alive connection serves several requests', async () => {
    const two = `GET /alive HTTP/1.1\r\nHost: 127.0.0.1:${PORT}\r\n\r\nGET /api/ping HTTP/1.1\r\nHost: 127.0.0.1:${PORT}\r\nX-Token: ${tok}\r\nConnection: close\r\n\r\n`;
    const r = await raw(PORT, two);
    assert.match(r.text, /^HTTP\/1\.1 204 [^]*HTTP\/1\.1 200 [^]*\{"ok":true\}\n$/);
  });

  await t.test(
    'a header line too long for the server gets 431 and the program goes on',
    async () => {
      const host = `Host: 127.0.0.1:${PORT}\r\n`;
      for (const [len, status] of [
        [60000, 204],
        [70000, 431],
        [200000, 431],
      ]) {
        const r = await raw(
          PORT,
          `GET /alive HTTP/1.1\r\n${host}Cookie: ${'c'.repeat(len)}\r\nConnection: close\r\n\r\n`,
        );
        assert.match(
          r.text,
          new RegExp(`^HTTP/1\\.1 ${status} `),
          `${len}: ${r.text.slice(0, 80)}`,
        );
        assert.equal(r.closed, true);
        assert.equal((await call(PORT, '/alive')).status, 204);
      }
    },
  );

  await t.test('thousands of mutated requests never stop the program', async () => {
    const net = require('node:net');
    // Sends the bytes, half-closes, and waits for the server to close.
    const once = (bytes) =>
      new Promise((resolve) => {
        const sock = net.connect(PORT, '127.0.0.1', () => sock.end(bytes));
        const timer = setTimeout(() => sock.destroy(), 15000);
        sock.on('data', () => {});
        sock.on('close', () => {
          clearTimeout(timer);
          resolve();
        });
        sock.on('error', () => {});
      });
    const host = `Host: 127.0.0.1:${PORT}\r\n`;
    const seeds = [
      `POST /api/data HTTP/1.1\r\n${host}X-Token: ${tok}\r\nContent-Length: 13\r\n\r\n{"shul":"x"}\n`,
      `GET /media/abcdef0123.png HTTP/1.1\r\n${host}Range: bytes=0-10\r\nIf-None-Match: "x"\r\n\r\n`,
      `POST /api/link HTTP/1.1\r\n${host}X-Token: ${tok}\r\nTransfer-Encoding: chunked\r\n\r\n6\r\n{"u":1\r\n1\r\n}\r\n0\r\n\r\n`,
    ];
    let seed = 47893;
    const rand = (n) => (seed = (seed * 1103515245 + 12345) % 2147483648) % n;
    for (let i = 0; i < 2000; i++) {
      let bytes = Buffer.from(seeds[i % seeds.length]);
      for (let e = 1 + rand(6); e > 0 && bytes.length; e--) {
        const at = rand(bytes.length);
        const kind = rand(4);
        if (kind === 0) bytes[at] = rand(256);
        else if (kind === 1)
          bytes = Buffer.concat([bytes.subarray(0, at), bytes.subarray(at + 1 + rand(16))]);
        else if (kind === 2)
          bytes = Buffer.concat([
            bytes.subarray(0, at),
            bytes.subarray(at, at + rand(64)),
            bytes.subarray(at),
          ]);
        else
          bytes = Buffer.concat([
            bytes.subarray(0, at),
            Buffer.alloc(rand(70000), rand(256)),
            bytes.subarray(at),
          ]);
      }
      await once(bytes);
    }
    assert.equal((await call(PORT, '/alive')).status, 204);
    const ping = await call(PORT, '/api/ping', { headers: { 'X-Token': tok } });
    assert.equal(ping.status, 200);
  });
});
