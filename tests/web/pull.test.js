// The pull of the site's changes that the editor and the screen share: which
// replies lead to applying a change, which to keeping a revision, and which
// to nothing; one pull at a time; the message of a loud pull that failed.
// The service is a stand-in here; the windows' own parts are tested in the
// browser against the real site.
"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const { load, plain } = require("./load.js");

const ctx = load(["web/engine/cal.js", "web/board/core.js", "web/screen/pull.js"]);

// A window: its link, the replies the service gives to "get" (a value, an
// Error to reject with, or a function of the link returning one), and a log
// of what the pull asked for.
function windowWith(link, reply, { applies = true } = {}) {
  const log = { gets: [], applied: [], taken: [], toasts: [], reactions: 0 };
  const w = { link, log };
  ctx.Base = {
    noop() {},
    api(path, body) {
      log.gets.push(plain({ path, body }));
      const r = typeof reply === "function" ? reply(w) : reply;
      return r instanceof Error ? Promise.reject(r) : Promise.resolve(r);
    },
    toast(text, buttons, bad) {
      log.toasts.push({ text, bad });
    }
  };
  w.puller = ctx.RemotePull.puller(
    () => w.link,
    (record, got) => {
      log.applied.push(plain({ record, got }));
      return Promise.resolve(applies);
    },
    (got) => {
      log.taken.push(plain(got));
    }
  );
  w.run = (loud = false) =>
    w.puller.run(() => {
      log.reactions++;
    }, loud);
  return w;
}

const LINK = { id: "abcd1234", key: "k1234567890", rev: 3 };
const DATA = { v: 1, rows: { fri: [] }, slides: [], ticker: "x", over: {}, shul: "ש" };
const got = (rev) => ({ id: LINK.id, key: LINK.key, rev });

test("what each reply of the site leads to", async () => {
  const cases = [
    [
      "a newer revision of the site's page",
      { ok: true, rev: 4, src: "web", data: DATA },
      "applied",
      [{ record: DATA, got: got(4) }],
      []
    ],
    ["the same revision", { ok: true, rev: 3, src: "web", data: DATA }, "none", [], []],
    ["an older revision", { ok: true, rev: 2, src: "web", data: DATA }, "none", [], []],
    ["no ok", { rev: 9, src: "web", data: DATA }, "none", [], []],
    ["ok false", { ok: false, rev: 9, src: "web", data: DATA }, "none", [], []],
    ["ok not exactly true", { ok: 1, rev: 9, src: "web", data: DATA }, "none", [], []],
    [
      "a revision this program wrote",
      { ok: true, rev: 7, src: "pc", data: DATA },
      "none",
      [],
      [got(7)]
    ],
    ["a newer revision without data", { ok: true, rev: 5, src: "web" }, "none", [], [got(5)]],
    ["data null", { ok: true, rev: 5, src: "web", data: null }, "none", [], [got(5)]],
    [
      "a revision that is no whole number",
      { ok: true, rev: 4.5, src: "web", data: DATA },
      "none",
      [],
      []
    ],
    ["a revision as text", { ok: true, rev: "9", src: "web", data: DATA }, "none", [], []],
    ["no revision", { ok: true, src: "web", data: DATA }, "none", [], []],
    ["not an object", "ok", "none", [], []],
    ["an empty reply", {}, "none", [], []]
  ];
  for (const [what, reply, result, applied, taken] of cases) {
    const w = windowWith({ ...LINK }, reply);
    assert.equal(await w.run(), result, what);
    assert.deepEqual(w.log.applied, applied, what);
    assert.deepEqual(w.log.taken, taken, what);
    assert.equal(w.log.reactions, result === "applied" ? 1 : 0, what);
    assert.deepEqual(
      w.log.gets,
      [{ path: "/api/remote", body: { op: "get", id: LINK.id, key: LINK.key } }],
      what
    );
  }
});

test("nothing is asked without a link", async () => {
  const w = windowWith(null, { ok: true, rev: 4, src: "web", data: DATA });
  assert.equal(await w.run(), "none");
  assert.equal(await w.puller.pull(() => {}, true), false);
  assert.deepEqual(w.log.gets, []);
});

test("a reply is judged against the link as it is when it comes", async () => {
  // Turned off, or turned on again with a new board, while the get was out.
  for (const now of [null, { id: "zzzz9999", key: "k1234567890", rev: 0 }, { ...LINK, rev: 8 }]) {
    const w = windowWith({ ...LINK }, (win) => {
      win.link = now;
      return { ok: true, rev: 5, src: "web", data: DATA };
    });
    assert.equal(await w.run(), "none", JSON.stringify(now));
    assert.deepEqual(w.log.applied, []);
    const pc = windowWith({ ...LINK }, (win) => {
      win.link = now;
      return { ok: true, rev: 5, src: "pc" };
    });
    await pc.run();
    assert.deepEqual(pc.log.taken, [], JSON.stringify(now));
  }
});

test("a change the window did not apply is no change", async () => {
  const w = windowWith(
    { ...LINK },
    { ok: true, rev: 4, src: "web", data: DATA },
    { applies: false }
  );
  assert.equal(await w.run(), "none");
  assert.equal(w.log.applied.length, 1);
  assert.equal(w.log.reactions, 0);
});

test("one pull at a time, until its change is stored", async () => {
  let storeDone;
  const w = windowWith({ ...LINK }, { ok: true, rev: 4, src: "web", data: DATA });
  w.puller = ctx.RemotePull.puller(
    () => w.link,
    () => new Promise((resolve) => (storeDone = resolve)),
    () => {}
  );
  const first = w.puller.run(null, false);
  assert.equal(await w.puller.run(null, false), "none");
  let settled = false;
  const waiting = w.puller.settled().then(() => (settled = true));
  await new Promise((r) => setImmediate(r));
  assert.equal(w.log.gets.length, 1);
  assert.equal(settled, false);
  storeDone(true);
  assert.equal(await first, "applied");
  await waiting;
  assert.equal(settled, true);
  // Over, a new pull goes out; the window holds the revision it stored.
  w.link.rev = 4;
  assert.equal(await w.puller.run(null, false), "none");
  assert.equal(w.log.gets.length, 2);
});

test("a failed pull: its message when loud, nothing when quiet", async () => {
  const loud = windowWith({ ...LINK }, new Error("אין חיבור לאתר. אולי אין אינטרנט במחשב הזה."));
  assert.equal(await loud.run(true), "failed");
  assert.deepEqual(loud.log.toasts, [
    { text: "אין חיבור לאתר. אולי אין אינטרנט במחשב הזה.", bad: true }
  ]);
  const quiet = windowWith({ ...LINK }, new Error("x"));
  assert.equal(await quiet.run(false), "failed");
  assert.equal(await quiet.puller.pull(null, false), false);
  assert.deepEqual(quiet.log.toasts, []);
});
