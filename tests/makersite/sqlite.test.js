// The board service on its default store, one SQLite file: the shared API
// suite, then what only a file can show: a kill -9 in the middle of a storm
// of puts, and housekeeping across a clock moved on.
"use strict";
const fs = require("node:fs");
const path = require("node:path");
const { test } = require("node:test");
const assert = require("node:assert/strict");
const { spawnSync } = require("node:child_process");
const { apiSuite } = require("./api.suite.js");
const { tempDir, startSite, stopSite, boards, record, CONTENT } = require("./lib.js");
const { faketimeLibrary } = require("../e2e/fakeclock.js");

function sqliteStore() {
  const dir = tempDir("sqlite");
  const db = path.join(dir, "boards.db");
  return {
    dir,
    db,
    args: ["--db", `sqlite:${db}`, "--content", CONTENT],
    async dump() {
      return ["", "-wal"]
        .map((s) => db + s)
        .filter((f) => fs.existsSync(f))
        .map((f) => fs.readFileSync(f).toString("latin1"))
        .join("");
    },
    async stop() {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  };
}

apiSuite("sqlite", async () => sqliteStore());

function sql(db, query) {
  const r = spawnSync("sqlite3", [db, query], { encoding: "utf8" });
  assert.equal(r.status, 0, r.stderr);
  return r.stdout.trim();
}

test("sqlite: the secret file is made at first start with mode 0600, and one readable by others is refused", async () => {
  const st = sqliteStore();
  try {
    const site = await startSite(st.args);
    await stopSite(site);
    const secret = `${st.db}.secret`;
    assert.equal(fs.statSync(secret).mode & 0o777, 0o600);
    assert.match(fs.readFileSync(secret, "utf8"), /^[0-9a-f]{64}\n$/);
    fs.chmodSync(secret, 0o644);
    await assert.rejects(startSite(st.args), /can be read by others/);
  } finally {
    await st.stop();
  }
});

test("sqlite: kill -9 during a storm of puts leaves a sound file and every acknowledged revision", async () => {
  const st = sqliteStore();
  try {
    let site = await startSite([...st.args, "--limit", "put=off", "--max-per-address", "200"]);
    let api = boards(site.port);
    const { id, key } = (await api.create()).json;
    const acked = new Map();
    let killed = false;
    const writer = async (w) => {
      for (let i = 0; !killed; i++) {
        const ticker = `writer ${w} put ${i}`;
        try {
          const r = await api.put(id, key, {
            src: "pc",
            data: record({ ticker, slides: [{ id: "x", text: "מ".repeat(400) }] })
          });
          if (r.status === 200) acked.set(r.json.rev, ticker);
        } catch {
          return; // the connection broke when the site was killed
        }
      }
    };
    const writers = Array.from({ length: 8 }, (_, w) => writer(w));
    for (let waited = 0; acked.size < 60; waited += 5) {
      if (waited >= 20000) {
        killed = true;
        assert.fail(`only ${acked.size} puts were acknowledged in 20 s`);
      }
      await new Promise((r) => setTimeout(r, 5));
    }
    site.proc.kill("SIGKILL");
    killed = true;
    await site.exited;
    await Promise.all(writers);

    assert.equal(sql(st.db, "PRAGMA integrity_check"), "ok");
    site = await startSite(st.args);
    api = boards(site.port);
    const now = (await api.get(id, key)).json;
    const newest = Math.max(...acked.keys());
    assert.ok(
      now.rev >= newest,
      `the stored revision ${now.rev} is behind the acknowledged ${newest}`
    );
    // The newest 20 are kept; each acknowledged one among them reads back
    // as it was sent.
    for (const [rev, ticker] of acked) {
      if (rev <= now.rev - 20) continue;
      const r = await api.revs(id, key, rev);
      assert.equal(r.status, 200, `revision ${rev}`);
      assert.equal(r.json.data.ticker, ticker);
    }
    await stopSite(site);
  } finally {
    await st.stop();
  }
});

test("sqlite: housekeeping removes boards never written within a day, and boards unread for 180 days", async (t) => {
  // A checked build (make asan) runs without preloads.
  if (process.env.MAKERSITE_NO_PRELOAD) return t.skip("no preloaded clock in this run");
  let library;
  try {
    library = faketimeLibrary();
  } catch (e) {
    return t.skip(e.message);
  }
  const st = sqliteStore();
  // The wall clock moved on by whole days; the monotonic clock stays real.
  const at = (days) => ({
    LD_PRELOAD: library,
    FAKETIME: `+${days}d`,
    FAKETIME_DONT_FAKE_MONOTONIC: "1"
  });
  try {
    let site = await startSite(st.args);
    let api = boards(site.port);
    const unwritten = (await api.create()).json;
    const written = (await api.create()).json;
    const readLater = (await api.create()).json;
    for (const b of [written, readLater]) await api.put(b.id, b.key, { src: "pc", data: record() });
    await stopSite(site);
    assert.equal(sql(st.db, "SELECT count(*) FROM boards"), "3");

    // Two days on: the board never written is gone, the others stay.
    const later = (days) => startSite(st.args, { env: at(days) });
    site = await later(2);
    api = boards(site.port);
    assert.equal((await api.get(unwritten.id, unwritten.key)).status, 403);
    assert.equal((await api.get(readLater.id, readLater.key)).status, 200);
    await stopSite(site);
    assert.equal(sql(st.db, `SELECT count(*) FROM revs WHERE id = '${unwritten.id}'`), "0");

    // 181 days on: the board read on day 2 stays, the one last read on day
    // 0 is gone with its revisions.
    site = await later(181);
    api = boards(site.port);
    assert.equal((await api.get(written.id, written.key)).status, 403);
    assert.equal((await api.get(readLater.id, readLater.key)).status, 200);
    await stopSite(site);
    assert.equal(sql(st.db, "SELECT count(*) FROM boards"), "1");
    assert.equal(sql(st.db, `SELECT count(*) FROM revs WHERE id = '${written.id}'`), "0");
  } finally {
    await st.stop();
  }
});
