// The board service on PostgreSQL: the shared API suite against a
// throw-away cluster started for this file, and two site processes sharing
// that one database, as behind a load balancer.
"use strict";
const fs = require("node:fs");
const path = require("node:path");
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { spawnSync } = require("node:child_process");
const { apiSuite } = require("./api.suite.js");
const {
  tempDir,
  startSite,
  stopSite,
  boards,
  record,
  startPostgres,
  CONTENT
} = require("./lib.js");

let cluster;
let databases = 0;
const ready = (async () => {
  cluster = await startPostgres();
  if (cluster.skip) console.log(`# PostgreSQL tests skipped: ${cluster.skip}`);
  return cluster;
})();

function runAsOwner(cmd) {
  const argv = process.getuid() === 0 ? ["runuser", "-u", "nobody", "--", ...cmd] : cmd;
  return spawnSync(argv[0], argv.slice(1), { encoding: "utf8", maxBuffer: 1 << 30 });
}

function pgTool(name) {
  for (const v of fs.readdirSync("/usr/lib/postgresql").sort().reverse()) {
    const p = path.join("/usr/lib/postgresql", v, "bin", name);
    if (fs.existsSync(p)) return p;
  }
  return name;
}

// A database of its own for each use, in the one cluster.
async function pgStore() {
  const c = await ready;
  if (c.skip) return { skip: c.skip };
  const name = `site${++databases}`;
  const made = runAsOwner([pgTool("createdb"), "-h", c.dir, name]);
  assert.equal(made.status, 0, made.stderr);
  const uri = c.uri.replace("/postgres?", `/${name}?`);
  const dir = tempDir("pgsecret");
  return {
    uri,
    args: ["--db", uri, "--secret", path.join(dir, "secret"), "--content", CONTENT],
    async dump() {
      const r = runAsOwner([pgTool("pg_dump"), "-h", c.dir, name]);
      assert.equal(r.status, 0, r.stderr);
      return r.stdout;
    },
    async stop() {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  };
}

after(async () => {
  const c = await ready;
  if (!c.skip) await c.stop();
});

apiSuite("postgresql", pgStore);

test("postgresql: two site processes on one database give each revision once and read each other's writes", async (t) => {
  const st = await pgStore();
  if (st.skip) return t.skip(st.skip);
  const args = [...st.args, "--limit", "put=off", "--max-per-address", "200"];
  const a = await startSite(args);
  const b = await startSite(args);
  try {
    const one = boards(a.port);
    const two = boards(b.port);
    const { id, key } = (await one.create()).json;
    const replies = await Promise.all(
      Array.from({ length: 60 }, (_, i) =>
        (i % 2 ? one : two).put(id, key, { src: "pc", data: record({ ticker: `${i}` }) })
      )
    );
    const revs = replies.map((r) => r.json.rev).sort((x, y) => x - y);
    assert.deepEqual(
      revs,
      Array.from({ length: 60 }, (_, i) => i + 1)
    );
    assert.equal((await two.get(id, key)).body, (await one.get(id, key)).body);
    assert.equal((await two.get(id, key)).json.rev, 60);
  } finally {
    await stopSite(a);
    await stopSite(b);
    await st.stop();
  }
});
