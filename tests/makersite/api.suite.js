// The board service's behaviour, the same against every store. `store()`
// makes a fresh store and resolves { args, dump() }: the site's --db and
// --secret arguments, and every byte the database holds, as text.
"use strict";
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { startSite, stopSite, boards, record, call } = require("./lib.js");

const NO_BOARD = "הלוח לא נמצא, או שהקישור לא נכון";
const BAD_ID = "כתובת הלוח לא תקינה";
const BAD_DATA = "המידע שנשלח לא תקין";
const BAD_SOURCE = "מקור השינוי לא מוכר";
const BAD_RECORD = "תוכן הלוח לא תקין או גדול מדי";
const TOO_LARGE = "המידע שנשלח גדול מדי";
const STALE = "הלוח השתנה בינתיים ממקום אחר. טוענים אותו מחדש ומנסים שוב.";
const NO_REVISION = "הגרסה הזאת כבר לא שמורה";
const METHOD = "הפעולה לא מתאימה לכתובת הזאת";

const MiB = 1048576;

// A put body of exactly `size` bytes: a valid record padded with spaces.
function paddedPut(size) {
  const head = '{"src":"pc","data":{"v":1}';
  return head + " ".repeat(size - head.length - 1) + "}";
}

function apiSuite(name, store) {
  let st;
  let site;
  let api;
  // Every key handed out, to look for in the database afterwards.
  const keys = [];

  // The limits have tests of their own; here 100 puts at once come from one
  // address on 100 connections.
  const started = () =>
    startSite([
      ...st.args,
      "--limit",
      "put=off",
      "--limit",
      "get=off",
      "--limit",
      "create=off",
      "--max-per-address",
      "200"
    ]);
  async function newBoard() {
    const r = await api.create();
    assert.equal(r.status, 201, r.body);
    keys.push(r.json.key);
    return r.json;
  }

  before(async () => {
    st = await store();
    if (st.skip) return;
    site = await started();
    api = boards(site.port);
  });
  after(async () => {
    if (site) await stopSite(site);
    if (st && st.stop) await st.stop();
  });
  const skip = () => (st && st.skip ? st.skip : false);

  test(`${name}: create, get, put from the program, the same bytes back, a put from the phone, a stale base, delete`, async (t) => {
    if (skip()) return t.skip(skip());
    const { id, key } = await newBoard();
    assert.match(id, /^[a-z0-9]{8,16}$/);
    assert.match(key, /^[a-z0-9]{10,40}$/);

    let r = await api.get(id, key);
    assert.equal(r.status, 200);
    assert.deepEqual(r.json, { ok: true, rev: 0, src: "", data: null });

    // White space and number forms that a parse and re-write would change.
    const data =
      '{ "v" : 1.50E+3,\n "ticker":"\\u05e9\\u05dc\\u05d5\\u05dd 👋", "rows":{"fri":[]}, "x":[1,2 , 3]}';
    r = await api.put(id, key, `{"src":"pc","data":${data}}`);
    assert.equal(r.status, 200, r.body);
    assert.deepEqual(r.json, { ok: true, rev: 1 });

    r = await api.get(id, key);
    assert.equal(r.body, `{"ok":true,"rev":1,"src":"pc","data":${data}}`);
    assert.equal(r.headers["cache-control"], "no-store");

    r = await api.put(id, key, { src: "web", data: record({ ticker: "מהטלפון" }), base: 1 });
    assert.deepEqual(r.json, { ok: true, rev: 2 });
    r = await api.put(id, key, { src: "web", data: record({ ticker: "ישן" }), base: 1 });
    assert.equal(r.status, 409);
    assert.deepEqual(r.json, { error: STALE, rev: 2 });
    r = await api.get(id, key);
    assert.equal(r.json.rev, 2);
    assert.equal(r.json.src, "web");
    assert.equal(r.json.data.ticker, "מהטלפון");

    r = await api.revs(id, key);
    assert.deepEqual(
      r.json.revs.map((x) => [x.rev, x.src]),
      [
        [2, "web"],
        [1, "pc"]
      ]
    );
    for (const x of r.json.revs) assert.match(x.at, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$/);
    r = await api.revs(id, key, 1);
    assert.equal(r.status, 200);
    assert.equal(r.json.src, "pc");
    assert.ok(r.body.endsWith(`"data":${data}}`));

    r = await api.del(id, key);
    assert.deepEqual([r.status, r.json], [200, { ok: true }]);
    for (const again of [
      api.get(id, key),
      api.put(id, key, { src: "pc", data: record() }),
      api.del(id, key),
      api.revs(id, key)
    ]) {
      r = await again;
      assert.deepEqual([r.status, r.json], [403, { error: NO_BOARD }]);
    }
  });

  test(`${name}: bad requests each get their status and Hebrew sentence, and store nothing`, async (t) => {
    if (skip()) return t.skip(skip());
    const { id, key } = await newBoard();
    const other = await newBoard();
    const good = { src: "pc", data: record() };
    assert.equal((await api.put(id, key, good)).status, 200);
    const before = (await api.get(id, key)).body;

    const manySlides = (n) =>
      record({ slides: Array.from({ length: n }, (_, i) => ({ id: `s${i}`, title: "x" })) });
    const rows = (part, n) =>
      record({ rows: { [part]: Array.from({ length: n }, () => ({ n: "מנחה" })) } });
    const over = (n) =>
      record({
        over: Object.fromEntries(
          Array.from({ length: n }, (_, i) => [`2030-01-${String(i).padStart(4, "0")}`, "x"])
        )
      });
    const put =
      (body, k = key) =>
      () =>
        api.put(id, k, body);
    const cases = [
      ["an identifier of 7 characters", () => api.get("abcdefg", key), 400, BAD_ID],
      ["an identifier of 17 characters", () => api.get("a".repeat(17), key), 400, BAD_ID],
      ["an identifier with capitals", () => api.get(id.toUpperCase(), key), 400, BAD_ID],
      [
        "an identifier ..",
        () => call(site.port, "/vik/board/..", { headers: { "X-Key": key } }),
        400,
        BAD_ID
      ],
      [
        "an identifier %2e%2e",
        () => call(site.port, "/vik/board/%2e%2e", { headers: { "X-Key": key } }),
        400,
        BAD_ID
      ],
      ["a path past the board", () => api.get(`${id}/other`, key), 404, "הדף לא נמצא"],
      ["no X-Key", () => api.get(id), 403, NO_BOARD],
      ["a key of 9 characters", () => api.get(id, key.slice(0, 9)), 403, NO_BOARD],
      ["a key of 41 characters", () => api.get(id, key + "abcdefghi"), 403, NO_BOARD],
      ["the key in capitals", () => api.get(id, key.toUpperCase()), 403, NO_BOARD],
      ["another board's key", () => api.get(id, other.key), 403, NO_BOARD],
      ["an unknown board", () => api.get("zzzzzzzzzzzz", key), 403, NO_BOARD],
      ["a put with a wrong key", put(good, other.key), 403, NO_BOARD],
      ["a delete with a wrong key", () => api.del(id, other.key), 403, NO_BOARD],
      ["a put of 1 MiB + 1", put(paddedPut(MiB + 1)), 413, TOO_LARGE],
      ['src "phone"', put({ src: "phone", data: record() }), 400, BAD_SOURCE],
      ["no src", put({ data: record() }), 400, BAD_SOURCE],
      ["no data", put({ src: "pc" }), 400, BAD_RECORD],
      ["data a list", put({ src: "pc", data: [] }), 400, BAD_RECORD],
      ["data a text", put({ src: "pc", data: "board" }), 400, BAD_RECORD],
      ["61 announcements", put({ src: "pc", data: manySlides(61) }), 400, BAD_RECORD],
      ["13 Friday rows", put({ src: "pc", data: rows("fri", 13) }), 400, BAD_RECORD],
      ["13 Shabbat rows", put({ src: "pc", data: rows("shab", 13) }), 400, BAD_RECORD],
      ["11 weekday rows", put({ src: "pc", data: rows("week", 11) }), 400, BAD_RECORD],
      ["501 overrides", put({ src: "pc", data: over(501) }), 400, BAD_RECORD],
      [
        "a running line of 601",
        put({ src: "pc", data: record({ ticker: "א".repeat(601) }) }),
        400,
        BAD_RECORD
      ],
      [
        "a running line of 301 emoji (602 units)",
        put({ src: "pc", data: record({ ticker: "👋".repeat(301) }) }),
        400,
        BAD_RECORD
      ],
      [
        "a title of 81",
        put({ src: "pc", data: record({ slides: [{ title: "א".repeat(81) }] }) }),
        400,
        BAD_RECORD
      ],
      [
        "an object inside an announcement",
        put({ src: "pc", data: record({ slides: [{ title: { big: "x".repeat(5000) } }] }) }),
        400,
        BAD_RECORD
      ],
      ["slides an object", put({ src: "pc", data: record({ slides: {} }) }), 400, BAD_RECORD],
      ["text after the JSON", put(`${JSON.stringify(good)} x`), 400, BAD_DATA],
      ["a second JSON value after it", put(`${JSON.stringify(good)}{}`), 400, BAD_DATA],
      ["not JSON", put('{"src":"pc","data":{'), 400, BAD_DATA],
      ["base as a text", put({ ...good, base: "1" }), 400, BAD_DATA],
      ["base below zero", put({ ...good, base: -1 }), 400, BAD_DATA],
      ["base a fraction", put({ ...good, base: 1.5 }), 400, BAD_DATA],
      [
        "PATCH",
        () => call(site.port, `/vik/board/${id}`, { method: "PATCH", headers: { "X-Key": key } }),
        405,
        METHOD
      ],
      ["GET on /vik/board", () => call(site.port, "/vik/board"), 405, METHOD],
      [
        "PUT on revisions",
        () =>
          call(site.port, `/vik/board/${id}/revs`, { method: "PUT", headers: { "X-Key": key } }),
        405,
        METHOD
      ],
      [
        "a create with 4 KiB + 1 of body",
        () => call(site.port, "/vik/board", { method: "POST", body: "x".repeat(4097) }),
        413,
        TOO_LARGE
      ],
      ["a revision never kept", () => api.revs(id, key, 99), 404, NO_REVISION]
    ];
    for (const [what, send, status, error] of cases) {
      const r = await send();
      assert.equal(r.status, status, `${what}: ${r.body}`);
      assert.deepEqual(r.json, { error }, what);
      assert.match(r.headers["content-type"], /^application\/json/, what);
    }
    assert.equal((await api.get(id, key)).body, before, "nothing was stored");
    assert.equal((await api.revs(id, key)).json.revs.length, 1);
  });

  test(`${name}: records at the model's limits and a body of exactly 1 MiB are taken`, async (t) => {
    if (skip()) return t.skip(skip());
    const { id, key } = await newBoard();
    const full = record({
      rows: {
        fri: Array.from({ length: 12 }, () => ({ n: "נ".repeat(60) })),
        shab: Array.from({ length: 12 }, () => ({ n: "x" })),
        week: Array.from({ length: 10 }, () => ({ n: "x", days: "012345" }))
      },
      slides: Array.from({ length: 60 }, (_, i) => ({
        id: `${i}`.padEnd(40, "x"),
        title: "כ".repeat(80),
        text: "ט".repeat(400),
        sub: "ש".repeat(80)
      })),
      over: Object.fromEntries(
        Array.from({ length: 500 }, (_, i) => [`2030-${i}`, "פ".repeat(60)])
      ),
      ticker: "👋".repeat(300),
      shul: "ב".repeat(80)
    });
    let r = await api.put(id, key, { src: "pc", data: full });
    assert.deepEqual([r.status, r.json], [200, { ok: true, rev: 1 }]);
    r = await api.get(id, key);
    assert.deepEqual(r.json.data, full);
    r = await api.put(id, key, paddedPut(MiB));
    assert.deepEqual([r.status, r.json], [200, { ok: true, rev: 2 }]);
  });

  test(`${name}: 100 puts at once give the revisions 1 to 100, each once, and the newest 20 are kept`, async (t) => {
    if (skip()) return t.skip(skip());
    const { id, key } = await newBoard();
    const replies = await Promise.all(
      Array.from({ length: 100 }, (_, i) =>
        api.put(id, key, { src: "pc", data: record({ ticker: `put ${i}` }) })
      )
    );
    const revs = replies.map((r) => {
      assert.equal(r.status, 200, r.body);
      return r.json.rev;
    });
    assert.deepEqual(
      [...revs].sort((a, b) => a - b),
      Array.from({ length: 100 }, (_, i) => i + 1)
    );
    // Revision n holds what the put that was given n sent.
    const byRev = new Map(revs.map((rev, i) => [rev, `put ${i}`]));
    const now = await api.get(id, key);
    assert.equal(now.json.rev, 100);
    assert.equal(now.json.data.ticker, byRev.get(100));
    const list = (await api.revs(id, key)).json.revs;
    assert.deepEqual(
      list.map((x) => x.rev),
      Array.from({ length: 20 }, (_, i) => 100 - i)
    );
    assert.equal((await api.revs(id, key, 81)).json.data.ticker, byRev.get(81));
    assert.equal((await api.revs(id, key, 80)).status, 404);
  });

  test(`${name}: a restart keeps every board, revision and key`, async (t) => {
    if (skip()) return t.skip(skip());
    const { id, key } = await newBoard();
    await api.put(id, key, { src: "pc", data: record({ ticker: "לפני" }) });
    await api.put(id, key, { src: "web", data: record({ ticker: "אחרי" }), base: 1 });
    const before = (await api.get(id, key)).body;
    await stopSite(site);
    site = await started();
    api = boards(site.port);
    assert.equal((await api.get(id, key)).body, before);
    assert.equal((await api.revs(id, key)).json.revs.length, 2);
    assert.equal((await api.put(id, key, { src: "pc", data: record(), base: 2 })).json.rev, 3);
  });

  test(`${name}: the database holds no key in the clear`, async (t) => {
    if (skip()) return t.skip(skip());
    assert.ok(keys.length >= 5);
    const bytes = await st.dump();
    assert.ok(bytes.length > 1000, "the dump holds the boards");
    for (const k of keys) assert.ok(!bytes.includes(k), `key ${k} is in the database`);
  });
}

module.exports = { apiSuite, paddedPut };
