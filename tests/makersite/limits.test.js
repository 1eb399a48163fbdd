// What one client may hold or ask of the site: header and body deadlines,
// connection caps, rate limits with 429 and Retry-After. Each client here is
// an address of its own in 127.0.0.0/8, so a limit reached by one must leave
// the others untouched.
"use strict";
const fs = require("node:fs");
const net = require("node:net");
const path = require("node:path");
const { test } = require("node:test");
const assert = require("node:assert/strict");
const { spawnSync } = require("node:child_process");
const {
  tempDir,
  startSite,
  stopSite,
  boards,
  record,
  raw,
  call,
  sleep,
  CONTENT
} = require("./lib.js");

const TOO_SLOW = "הבקשה הגיעה לאט מדי";
const TOO_MANY = "יותר מדי בקשות. נסו שוב בעוד כמה דקות.";
const BUSY = "האתר עמוס כרגע. נסו שוב בעוד רגע.";
const NO_BOARD = "הלוח לא נמצא, או שהקישור לא נכון";

async function withSite(extra, work) {
  const dir = tempDir("limits");
  const db = path.join(dir, "boards.db");
  const site = await startSite(["--db", `sqlite:${db}`, "--content", CONTENT, ...extra]);
  try {
    await work(site, db);
  } finally {
    await stopSite(site);
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

function count(db, table) {
  const r = spawnSync("sqlite3", [db, `SELECT count(*) FROM ${table}`], { encoding: "utf8" });
  return Number(r.stdout.trim());
}

// The status line and JSON body of a raw reply.
function parse(reply) {
  const status = Number(/^HTTP\/1\.1 (\d+)/.exec(reply)?.[1]);
  const body = reply.slice(reply.indexOf("\r\n\r\n") + 4);
  const json = body.startsWith("{") ? JSON.parse(body) : undefined;
  return { status, json, head: reply.slice(0, reply.indexOf("\r\n\r\n")) };
}

test("a header dribbled over 11 s and a body that stalls get 408 and are closed, an idle kept-alive connection is closed quietly, and others are served meanwhile", async () => {
  await withSite([], async (site) => {
    const t0 = Date.now();
    const idle = raw(site.port, ["GET / HTTP/1.1\r\nHost: x\r\n\r\n"], { from: "127.0.1.4" }).then(
      (r) => [r, Date.now() - t0]
    );
    const drip = raw(site.port, [..."GET /vik/board/abcdefgh HTTP/1.1\r\nHost: x\r\nX-A: b"], {
      gap: 400,
      from: "127.0.1.1"
    });
    const stall = raw(
      site.port,
      ['PUT /vik/board/abcdefgh HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n{"src"'],
      { from: "127.0.1.2" }
    );
    // Meanwhile another client is answered at once.
    await sleep(1000);
    const t1 = Date.now();
    const other = await call(site.port, "/", { from: "127.0.1.3" });
    assert.equal(other.status, 200);
    assert.ok(Date.now() - t1 < 1000);

    const dripped = parse(await drip);
    const dripTime = Date.now() - t0;
    assert.equal(dripped.status, 408);
    assert.deepEqual(dripped.json, { error: TOO_SLOW });
    assert.ok(dripTime >= 9500 && dripTime < 13000, `closed after ${dripTime} ms`);
    const [kept, keptTime] = await idle;
    assert.equal(parse(kept).status, 200);
    assert.equal(
      (kept.match(/HTTP\/1\.1 /g) || []).length,
      1,
      "no 408 for a connection that sent nothing more"
    );
    assert.ok(keptTime >= 9500 && keptTime < 12000, `the idle one closed after ${keptTime} ms`);
    const stalled = parse(await stall);
    assert.equal(stalled.status, 408);
    assert.deepEqual(stalled.json, { error: TOO_SLOW });
    assert.ok(Date.now() - t0 >= 29500, "the body had 30 s");
  });
});

test("a storm of creations from one address gets 429 with Retry-After; other addresses are unaffected and nothing more is stored", async () => {
  await withSite([], async (site, db) => {
    const storm = boards(site.port, "127.0.2.1");
    const replies = [];
    for (let i = 0; i < 40; i++) replies.push(await storm.create());
    const made = replies.filter((r) => r.status === 201);
    const refused = replies.filter((r) => r.status === 429);
    assert.equal(made.length, 10);
    assert.equal(refused.length, 30);
    for (const r of refused) {
      assert.deepEqual(r.json, { error: TOO_MANY });
      const wait = Number(r.headers["retry-after"]);
      assert.ok(wait >= 1 && wait <= 360, `Retry-After ${wait}`);
    }
    assert.equal(count(db, "boards"), 10);
    // Another synagogue creates, reads and writes as usual.
    const calm = boards(site.port, "127.0.2.2");
    const mine = await calm.create();
    assert.equal(mine.status, 201);
    assert.equal(
      (await calm.put(mine.json.id, mine.json.key, { src: "pc", data: record() })).status,
      200
    );
    assert.equal((await calm.get(mine.json.id, mine.json.key)).json.rev, 1);
    // The storm's own boards still work for reading: only creation is limited.
    assert.equal((await storm.get(made[0].json.id, made[0].json.key)).status, 200);
  });
});

test("too many wrong keys from one address shut it out, even with the right key, and no one else", async () => {
  await withSite([], async (site) => {
    const owner = boards(site.port, "127.0.3.1");
    const { id, key } = (await owner.create()).json;
    const guesser = boards(site.port, "127.0.3.2");
    for (let i = 0; i < 20; i++) {
      const r = await guesser.get(id, `guess${String(i).padStart(8, "0")}`);
      assert.deepEqual([r.status, r.json], [403, { error: NO_BOARD }]);
    }
    const shut = await guesser.get(id, key);
    assert.deepEqual([shut.status, shut.json], [429, { error: TOO_MANY }]);
    assert.ok(Number(shut.headers["retry-after"]) >= 1);
    assert.equal((await guesser.put(id, key, { src: "pc", data: record() })).status, 429);
    assert.equal((await owner.get(id, key)).status, 200);
  });
});

test("gets and puts have buckets of their own per address", async () => {
  await withSite(["--limit", "get=5/60", "--limit", "put=2/60"], async (site) => {
    const a = boards(site.port, "127.0.4.1");
    const { id, key } = (await a.create()).json;
    const statuses = [];
    for (let i = 0; i < 6; i++) statuses.push((await a.get(id, key)).status);
    assert.deepEqual(statuses, [200, 200, 200, 200, 200, 429]);
    const puts = [];
    for (let i = 0; i < 3; i++)
      puts.push((await a.put(id, key, { src: "pc", data: record() })).status);
    assert.deepEqual(puts, [200, 200, 429]);
    const late = await a.get(id, key);
    assert.equal(Number(late.headers["retry-after"]), 12);
    assert.equal((await boards(site.port, "127.0.4.2").get(id, key)).status, 200);
  });
});

test("behind a trusted proxy the limits count the address it names in X-Real-IP", async () => {
  await withSite(["--trust-proxy", "--limit", "create=2/3600"], async (site) => {
    const create = (ip) =>
      call(site.port, "/vik/board", { method: "POST", headers: { "X-Real-IP": ip } });
    assert.deepEqual(
      [
        (await create("203.0.113.5")).status,
        (await create("203.0.113.5")).status,
        (await create("203.0.113.5")).status
      ],
      [201, 201, 429]
    );
    assert.equal((await create("203.0.113.6")).status, 201);
    // One IPv6 household is one client, whatever its last 64 bits.
    assert.equal((await create("2001:db8:1:2::1")).status, 201);
    assert.equal((await create("2001:db8:1:2::2")).status, 201);
    assert.equal((await create("2001:db8:1:2:ffff::3")).status, 429);
  });
});

test("connections beyond the cap of one address, or of all, get 503 and are closed; the rest go on", async () => {
  await withSite(["--max-per-address", "4", "--max-connections", "8"], async (site) => {
    const held = [];
    // A held connection has had one answer, so the site has counted it, and
    // stays open, kept alive.
    const hold = (from) =>
      new Promise((resolve) => {
        const s = net.connect({ port: site.port, host: "127.0.0.1", localAddress: from }, () =>
          s.write("GET / HTTP/1.1\r\nHost: x\r\n\r\n")
        );
        s.once("data", () => resolve(s));
        s.on("error", () => {});
        held.push(s);
      });
    try {
      for (let i = 0; i < 4; i++) await hold("127.0.5.1");
      const over = parse(
        await raw(site.port, ["GET / HTTP/1.1\r\nHost: x\r\n\r\n"], { from: "127.0.5.1" })
      );
      assert.equal(over.status, 503);
      assert.deepEqual(over.json, { error: BUSY });
      assert.match(over.head, /Retry-After: 5/i);
      assert.equal((await call(site.port, "/", { from: "127.0.5.2" })).status, 200);
      for (let i = 0; i < 4; i++) await hold(`127.0.5.${3 + i}`);
      const full = parse(
        await raw(site.port, ["GET / HTTP/1.1\r\nHost: x\r\n\r\n"], { from: "127.0.5.9" })
      );
      assert.equal(full.status, 503);
    } finally {
      for (const s of held) s.destroy();
    }
    // Once the held ones are closed, the address is let in again.
    let again;
    for (let i = 0; i < 50; i++) {
      again = await call(site.port, "/", { from: "127.0.5.1" });
      if (again.status === 200) break;
      await sleep(40);
    }
    assert.equal(again.status, 200);
  });
});

test("bodies beyond the memory set aside for them all get 503 before they are read", async () => {
  await withSite(["--max-body-mib", "2", "--limit", "put=off"], async (site) => {
    const api = boards(site.port, "127.0.7.1");
    const { id, key } = (await api.create()).json;
    // Two puts of 1 MiB that never send their bodies hold the 2 MiB.
    const stalled = [1, 2].map((i) =>
      raw(
        site.port,
        [
          `PUT /vik/board/${id} HTTP/1.1\r\nHost: x\r\nX-Key: ${key}\r\nContent-Length: 1048576\r\n\r\n{`
        ],
        { from: `127.0.7.${1 + i}` }
      )
    );
    await sleep(300);
    const r = await api.put(id, key, { src: "pc", data: record() });
    assert.deepEqual([r.status, r.json], [503, { error: BUSY }]);
    assert.equal((await api.get(id, key)).status, 200);
    for (const s of stalled) s.catch(() => {});
  });
});

test("the access log holds time, method, path, status and duration only", async () => {
  await withSite([], async (site) => {
    const api = boards(site.port, "127.0.6.1");
    const { id, key } = (await api.create()).json;
    await api.put(id, key, { src: "pc", data: record() });
    await api.get(id, "wrongwrongwrong");
    // Lines are written a batch at a time, within a second.
    for (let i = 0; i < 150 && site.out().split("\n").length < 4; i++) await sleep(20);
    const lines = site.out().trim().split("\n");
    assert.deepEqual(
      lines.map((l) => l.replace(/^\S+ /, "").replace(/ [\d.]+ms$/, "")),
      ["POST /vik/board 201", `PUT /vik/board/${id} 200`, `GET /vik/board/${id} 403`]
    );
    for (const l of lines)
      assert.match(l, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ \S+ \S+ \d{3} \d+\.\dms$/);
    const all = site.out() + site.err();
    assert.ok(!all.includes(key) && !all.includes("127.0.6.1"));
  });
});
