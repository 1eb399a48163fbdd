// The content folder: the front page and its pages, the program's version
// and announcement files, `makersite check`, and a reload on SIGHUP that
// never serves a folder that fails the check.
"use strict";
const fs = require("node:fs");
const path = require("node:path");
const { test } = require("node:test");
const assert = require("node:assert/strict");
const { spawnSync } = require("node:child_process");
const { BIN, CONTENT, tempDir, startSite, stopSite, call, sleep } = require("./lib.js");

const VERSION = "apps/drovane/version.json";
const ADS = "apps/drovane/ads.json";

// A copy of the sample folder to change.
function contentCopy() {
  const dir = tempDir("content");
  fs.cpSync(CONTENT, path.join(dir, "content"), { recursive: true });
  return { dir, content: path.join(dir, "content") };
}

async function withSite(content, work) {
  const dir = tempDir("site");
  const site = await startSite(["--db", `sqlite:${path.join(dir, "b.db")}`, "--content", content]);
  try {
    await work(site);
  } finally {
    await stopSite(site);
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

test("the front page and its pages are Hebrew, right to left, and sent under a strict policy", async () => {
  await withSite(CONTENT, async (site) => {
    for (const p of ["/", "/terms", "/privacy"]) {
      const r = await call(site.port, p);
      assert.equal(r.status, 200, p);
      assert.equal(r.headers["content-type"], "text/html; charset=utf-8");
      assert.match(r.body, /<html lang="he" dir="rtl">/);
      assert.match(
        r.headers["content-security-policy"],
        /default-src 'none'; script-src 'self'; style-src 'self'/
      );
      assert.match(r.headers["content-security-policy"], /frame-ancestors 'none'/);
      assert.equal(r.headers["referrer-policy"], "no-referrer");
      assert.equal(r.headers["x-content-type-options"], "nosniff");
      // Nothing inline that the policy would block.
      assert.doesNotMatch(r.body, /<script|style=|<style/);
    }
    const front = await call(site.port, "/");
    assert.match(front.body, /href="\/download\//);
    assert.match(front.body, /href="\/terms"/);
    assert.match(front.body, /href="\/privacy"/);
    const css = await call(site.port, "/site.css");
    assert.equal(css.headers["content-type"], "text/css; charset=utf-8");
    const again = await call(site.port, "/", { headers: { "If-None-Match": front.headers.etag } });
    assert.deepEqual([again.status, again.body], [304, ""]);
    const missing = await call(site.port, "/nothing-here");
    assert.equal(missing.status, 404);
    assert.match(missing.body, /הדף לא נמצא/);
    assert.equal((await call(site.port, "/", { method: "POST" })).status, 405);
  });
});

test("the program's two files are served byte for byte, never cached unchecked, and pass the program's reading", async () => {
  await withSite(CONTENT, async (site) => {
    for (const f of [VERSION, ADS]) {
      const r = await call(site.port, `/${f}`, { headers: { "Cache-Control": "no-cache" } });
      assert.equal(r.status, 200);
      assert.equal(r.body, fs.readFileSync(path.join(CONTENT, f), "utf8"));
      assert.equal(r.headers["content-type"], "application/json; charset=utf-8");
      assert.equal(r.headers["cache-control"], "no-cache");
    }
    const version = JSON.parse((await call(site.port, `/${VERSION}`)).body);
    assert.match(version.version, /^\d+(\.\d+)*$/);
    assert.ok(version.url.startsWith("https://"));
    const ads = JSON.parse((await call(site.port, `/${ADS}`)).body).ads;
    assert.ok(ads.length >= 1);
    for (const ad of ads) assert.ok(ad.id && (ad.title || ad.body || ad.text));
  });
});

test("files that are hidden, oddly named or of unknown kinds are never served", async () => {
  const { dir, content } = contentCopy();
  try {
    fs.writeFileSync(path.join(content, ".env"), "SECRET=1");
    fs.mkdirSync(path.join(content, ".git"));
    fs.writeFileSync(path.join(content, ".git", "config.txt"), "x");
    fs.writeFileSync(path.join(content, "Notes.txt"), "x");
    fs.writeFileSync(path.join(content, "run.php"), "x");
    fs.writeFileSync(path.join(content, "ok.txt"), "fine");
    await withSite(content, async (site) => {
      for (const p of [
        "/.env",
        "/.git/config.txt",
        "/Notes.txt",
        "/run.php",
        "/apps/../.env",
        "/%2e%2e/etc/passwd"
      ])
        assert.equal((await call(site.port, p)).status, 404, p);
      assert.equal((await call(site.port, "/ok.txt")).body, "fine");
    });
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test("makersite check passes the sample folder and names each problem of a broken one", () => {
  let r = spawnSync(BIN, ["check", CONTENT], { encoding: "utf8" });
  assert.equal(r.status, 0, r.stdout + r.stderr);
  assert.match(r.stdout, /the program's files are fine/);
  const { dir, content } = contentCopy();
  try {
    fs.writeFileSync(path.join(content, VERSION), '{"version":"1.3","url":"http://example.org/"}');
    fs.writeFileSync(
      path.join(content, ADS),
      JSON.stringify({
        ads: [
          { id: "a", title: "x", until: "31/12/2099" },
          { id: "a", title: 5 }
        ]
      })
    );
    r = spawnSync(BIN, ["check", content], { encoding: "utf8" });
    assert.equal(r.status, 1);
    const lines = r.stdout.trim().split("\n");
    assert.deepEqual(lines, [
      `${content}/${VERSION}: url: must be an https:// address`,
      `${content}/${ADS}: ads[0].until: must be a date YYYY-MM-DD`,
      `${content}/${ADS}: ads[1].id: "a" is used by another announcement`,
      `${content}/${ADS}: ads[1].title: must be a text`,
      `${content}/${ADS}: ads[1].title, body, text: all empty, so the program shows nothing`
    ]);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test("the site will not start on a folder that fails the check", async () => {
  const { dir, content } = contentCopy();
  try {
    fs.writeFileSync(path.join(content, ADS), '{"ads":[{"id":"a","title":"x"}]} trailing');
    await assert.rejects(
      startSite(["--db", `sqlite:${path.join(dir, "b.db")}`, "--content", content]),
      /ads\.json: not valid JSON[\s\S]*not served until it passes/
    );
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test("SIGHUP reloads the folder, and a folder that fails the check leaves the old one served", async () => {
  const { dir, content } = contentCopy();
  try {
    await withSite(content, async (site) => {
      const ads = () => call(site.port, `/${ADS}`).then((r) => r.body);
      const first = await ads();
      const fresh = JSON.stringify({ ads: [{ id: "new", title: "חדש" }] });
      fs.writeFileSync(path.join(content, ADS), fresh);
      assert.equal(await ads(), first, "nothing changes before the signal");
      site.proc.kill("SIGHUP");
      for (let i = 0; i < 100 && (await ads()) !== fresh; i++) await sleep(20);
      assert.equal(await ads(), fresh);
      fs.writeFileSync(path.join(content, ADS), '{"ads":[{"id":"x","title":7}]}');
      site.proc.kill("SIGHUP");
      for (let i = 0; i < 100 && !site.err().includes("stays as it was"); i++) await sleep(20);
      assert.match(site.err(), /ads\[0\]\.title: must be a text/);
      assert.equal(await ads(), fresh);
    });
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
