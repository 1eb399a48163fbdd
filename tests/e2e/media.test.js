// The media store of the real program: uploads, deletion, and the serving of
// "/media/" files with types, ranges, conditional answers and the name guard.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const crypto = require('node:crypto');
const { makeHome, start, call, raw, PORT } = require('./lib');

const BAD_DATA = { error: 'המידע שנשלח לא תקין' };
const BAD_FILE = { error: 'הקובץ לא תקין' };
const BAD_TYPE = { error: 'אפשר להוסיף תמונות (JPG, PNG) או קובץ PDF' };
const TOO_BIG = { error: 'הקובץ גדול מ-25MB' };
const NOT_FOUND = { error: 'לא נמצא' };
const LIMIT = 26214400;

async function post(app, p, body) {
  const text = typeof body === 'string' ? body : JSON.stringify(body);
  const r = await app.api(p, { method: 'POST', body: text });
  return { status: r.status, json: JSON.parse(r.body) };
}

// Fetches a path without the token and keeps the body as bytes.
function fetchBytes(p, { method = 'GET', headers = {} } = {}) {
  return new Promise((resolve, reject) => {
    const req = require('node:http').request(
      {
        host: '127.0.0.1',
        port: PORT,
        path: p,
        method,
        agent: false,
        headers: { Host: `127.0.0.1:${PORT}`, ...headers },
      },
      (res) => {
        const chunks = [];
        res.on('data', (c) => chunks.push(c));
        res.on('end', () =>
          resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }),
        );
      },
    );
    req.on('error', reject);
    req.end();
  });
}

const dataAddress = (type, bytes) => `data:${type};base64,${bytes.toString('base64')}`;

test('media store', async (t) => {
  const h = makeHome();
  const app = await start(h);
  t.after(async () => {
    await app.stop();
    h.remove();
  });
  const config = path.join(h.home, '.config', 'Pardelo');
  const media = path.join(config, 'media');
  const mediaFiles = () => (fs.existsSync(media) ? fs.readdirSync(media).sort() : []);
  const picture = crypto.randomBytes(5000);

  let png;
  await t.test('an uploaded picture is served by its new name, without the token', async () => {
    const r = await post(app, '/api/mediaput', { data: dataAddress('image/png', picture) });
    assert.equal(r.status, 200);
    png = r.json.file;
    assert.match(png, /^[0-9a-f]{20}\.png$/);
    assert.deepEqual(fs.readFileSync(path.join(media, png)), picture);
    const g = await fetchBytes(`/media/${png}?v=2`);
    assert.equal(g.status, 200);
    assert.deepEqual(g.body, picture);
    assert.equal(g.headers['content-type'], 'image/png');
    assert.equal(g.headers['cache-control'], 'max-age=86400');
    assert.equal(g.headers['content-length'], '5000');
    assert.equal(g.headers['accept-ranges'], 'bytes');
    assert.match(g.headers.etag, /^"[0-9a-f]+-[0-9a-f]+"$/);
    assert.equal(
      new Date(g.headers['last-modified']).getTime(),
      Math.floor(fs.statSync(path.join(media, png)).mtimeMs / 1000) * 1000,
    );
    const head = await fetchBytes(`/media/${png}`, { method: 'HEAD' });
    assert.deepEqual(
      [head.status, head.headers['content-length'], head.body.length],
      [200, '5000', 0],
    );
  });

  await t.test(
    'each of the five types keeps its extension and comes back with its type',
    async () => {
      const types = [
        ['image/jpeg', '.jpg'],
        ['image/webp', '.webp'],
        ['image/gif', '.gif'],
        ['application/pdf', '.pdf'],
      ];
      for (const [type, ext] of types) {
        const r = await post(app, '/api/mediaput', { data: dataAddress(type, Buffer.from(type)) });
        assert.equal(r.status, 200, type);
        assert.ok(r.json.file.endsWith(ext), r.json.file);
        const g = await fetchBytes(`/media/${r.json.file}`);
        assert.deepEqual(
          [g.status, g.headers['content-type'], g.body.toString()],
          [200, type, type],
        );
      }
      // The marker ";base64" is not needed, and every upload gets a new name.
      const a = await post(app, '/api/mediaput', {
        data: `data:image/png,${picture.toString('base64')}`,
      });
      assert.equal(a.status, 200);
      assert.notEqual(a.json.file, png);
      assert.deepEqual(fs.readFileSync(path.join(media, a.json.file)), picture);
    },
  );

  await t.test('bad uploads get their message and write nothing', async () => {
    const before = mediaFiles();
    const cases = [
      ['not json', BAD_DATA],
      ['{"data":5}', BAD_DATA],
      ['', BAD_DATA],
      [{ data: 'image/png;base64,AAAA' }, BAD_FILE],
      [{ data: 'data:image/png;base64' }, BAD_FILE],
      [{ data: 'DATA:image/png;base64,AAAA' }, BAD_FILE],
      [{}, BAD_FILE],
      [{ data: 'data:image/svg+xml;base64,PHN2Zz4=' }, BAD_TYPE],
      [{ data: 'data:IMAGE/PNG;base64,AAAA' }, BAD_TYPE],
      [{ data: 'data:image/jpg;base64,AAAA' }, BAD_TYPE],
      [{ data: 'data:text/html,' }, BAD_TYPE], // the type is checked before the content
      [{ data: 'data:image/png;base64,' }, BAD_FILE],
      [{ data: 'data:image/png;base64,@@@@' }, BAD_FILE],
      [{ data: 'data:image/png;base64,AAA' }, BAD_FILE],
      [{ data: 'data:image/png;base64,AA==AA==' }, BAD_FILE],
    ];
    for (const [body, want] of cases) {
      const r = await post(app, '/api/mediaput', body);
      assert.deepEqual([r.status, r.json], [400, want], JSON.stringify(body));
    }
    assert.deepEqual(mediaFiles(), before);
  });

  await t.test('25 MiB is taken; one byte more is too big', async () => {
    const big = crypto.randomBytes(LIMIT);
    const r = await post(app, '/api/mediaput', { data: dataAddress('application/pdf', big) });
    assert.equal(r.status, 200);
    const g = await fetchBytes(`/media/${r.json.file}`);
    assert.equal(g.status, 200);
    assert.equal(g.body.length, LIMIT);
    assert.ok(g.body.equals(big));
    const tail = await fetchBytes(`/media/${r.json.file}`, { headers: { Range: 'bytes=-1000' } });
    assert.deepEqual(
      [tail.status, tail.headers['content-range']],
      [206, `bytes ${LIMIT - 1000}-${LIMIT - 1}/${LIMIT}`],
    );
    assert.ok(tail.body.equals(big.subarray(LIMIT - 1000)));

    const before = mediaFiles();
    const over = await post(app, '/api/mediaput', {
      data: dataAddress('application/pdf', Buffer.concat([big, Buffer.from([1])])),
    });
    assert.deepEqual([over.status, over.json], [400, TOO_BIG]);
    assert.deepEqual(mediaFiles(), before);
  });

  await t.test(
    'ranges: one range in, 416 outside, several or malformed ranges give the whole file',
    async () => {
      const cases = [
        ['bytes=0-99', 206, 0, 100],
        ['bytes=4990-', 206, 4990, 5000],
        ['bytes=4990-99999', 206, 4990, 5000],
        ['bytes=-10', 206, 4990, 5000],
        ['bytes=5000-', 416],
        ['bytes=-0', 416],
        ['bytes=0-1,3-4', 200, 0, 5000],
        ['bytes=9-2', 200, 0, 5000],
        ['pages=1-2', 200, 0, 5000],
      ];
      for (const [range, status, from, to] of cases) {
        const g = await fetchBytes(`/media/${png}`, { headers: { Range: range } });
        assert.equal(g.status, status, range);
        if (status === 416) {
          assert.equal(g.headers['content-range'], 'bytes */5000', range);
          continue;
        }
        assert.ok(g.body.equals(picture.subarray(from, to)), range);
        assert.equal(g.headers['content-length'], String(to - from), range);
        if (status === 206)
          assert.equal(g.headers['content-range'], `bytes ${from}-${to - 1}/5000`, range);
      }
    },
  );

  await t.test('conditional requests are answered 304 while the copy is current', async () => {
    const first = await fetchBytes(`/media/${png}`);
    const { etag } = first.headers;
    const modified = first.headers['last-modified'];
    const cases = [
      [{ 'If-None-Match': etag }, 304],
      [{ 'If-None-Match': `"x", ${etag}` }, 304],
      [{ 'If-None-Match': '"x"' }, 200],
      [{ 'If-Modified-Since': modified }, 304],
      [{ 'If-Modified-Since': 'Mon, 01 Jan 2001 00:00:00 GMT' }, 200],
      [{ 'If-None-Match': '"x"', 'If-Modified-Since': modified }, 200],
      [{ Range: 'bytes=0-9', 'If-Range': etag }, 206],
      [{ Range: 'bytes=0-9', 'If-Range': '"old"' }, 200],
    ];
    for (const [headers, status] of cases) {
      const g = await fetchBytes(`/media/${png}`, { headers });
      assert.equal(g.status, status, JSON.stringify(headers));
      if (status === 304) {
        assert.equal(g.body.length, 0);
        assert.equal(g.headers.etag, etag);
        assert.equal(g.headers['cache-control'], 'max-age=86400');
        assert.equal(g.headers['content-length'], undefined);
      }
    }
  });

  await t.test('answers of every kind keep one connection in step', async () => {
    const host = `Host: 127.0.0.1:${PORT}\r\n`;
    const etag = (await fetchBytes(`/media/${png}`)).headers.etag;
    const r = await raw(
      PORT,
      `GET /media/${png} HTTP/1.1\r\n${host}Range: bytes=0-3\r\n\r\n` +
        `GET /media/${png} HTTP/1.1\r\n${host}If-None-Match: ${etag}\r\n\r\n` +
        `HEAD /media/${png} HTTP/1.1\r\n${host}\r\n` +
        `GET /media/${png} HTTP/1.1\r\n${host}Range: bytes=9000-\r\n\r\n` +
        `GET /media/aaaaaaaaaa.png HTTP/1.1\r\n${host}\r\n` +
        `GET /media/${png} HTTP/1.1\r\n${host}Range: bytes=4996-\r\nConnection: close\r\n\r\n`,
    );
    const statuses = [...r.text.matchAll(/HTTP\/1\.1 (\d{3}) /g)].map((m) => Number(m[1]));
    assert.deepEqual(statuses, [206, 304, 200, 416, 404, 206]);
    assert.ok(r.closed);
  });

  await t.test('names outside the pattern reach nothing, wherever the file is', async () => {
    // Real files under each tempting name, so that only the name guard stands
    // in the way.
    fs.writeFileSync(path.join(config, 'abcdef.png'), 'outside');
    fs.writeFileSync(path.join(media, 'abcdef.png'), 'inside');
    fs.mkdirSync(path.join(media, 'sub'), { recursive: true });
    for (const name of [
      'ABCDEF.png',
      'abcdef.PNG',
      'abcdef.svg',
      'abcdef.txt',
      'abcde.png',
      `${'a'.repeat(41)}.png`,
      'sub/abcdef.png',
    ])
      fs.writeFileSync(path.join(media, name), 'x');
    const paths = [
      'ABCDEF.png',
      'abcdef.PNG',
      'abcdef.svg',
      'abcdef.txt',
      'abcde.png',
      `${'a'.repeat(41)}.png`,
      'sub/abcdef.png',
      '../abcdef.png',
      '%2e%2e/abcdef.png',
      '..%2fabcdef.png',
      '%2E%2E%2Fabcdef.png',
      'abcdef%2epng',
      'abcdef.png/',
      '/abcdef.png',
      '',
      'sub',
      'sub/../abcdef.png',
      `../../../../../../../../..${h.home}/.config/Pardelo/abcdef.png`,
    ];
    for (const p of paths) {
      const g = await call(PORT, `/media/${p}`);
      assert.deepEqual([g.status, g.body], [404, '404 page not found\n'], p);
    }
    assert.equal((await call(PORT, '/media/abcdef.png')).body, 'inside');
    assert.equal(
      (await call(PORT, '/media/aaaaaaaaaaaaaaaaaaaa.gif')).status,
      404,
      'a name never stored',
    );
  });

  await t.test('deleting: a matching name goes, anything else is not found', async () => {
    const dataPath = path.join(config, 'data.json');
    fs.writeFileSync(dataPath, '{"keep":true}');
    for (const body of [
      'not json',
      '',
      '{"file":5}',
      { file: '../data.json' },
      { file: 'ABCDEF.png' },
      { file: 'abcdef.txt' },
      {},
    ]) {
      const r = await post(app, '/api/mediadel', body);
      assert.deepEqual([r.status, r.json], [400, NOT_FOUND], JSON.stringify(body));
    }
    assert.ok(fs.existsSync(dataPath));
    assert.ok(fs.existsSync(path.join(media, 'ABCDEF.png')));
    let r = await post(app, '/api/mediadel', { FILE: png });
    assert.deepEqual([r.status, r.json], [200, { ok: true }]);
    assert.ok(!fs.existsSync(path.join(media, png)));
    assert.equal((await call(PORT, `/media/${png}`)).status, 404);
    r = await post(app, '/api/mediadel', { file: png });
    assert.deepEqual([r.status, r.json], [200, { ok: true }], 'a file already gone');
  });

  await t.test('API routes give no range answers', async () => {
    const r = await app.api('/api/state', { headers: { Range: 'bytes=0-3' } });
    assert.equal(r.status, 200);
    assert.equal(r.headers['content-range'], undefined);
    assert.ok(JSON.parse(r.body).prefs);
  });
});
