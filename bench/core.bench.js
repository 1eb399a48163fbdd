// Benchmarks of the board model, in node and in chromium:
// - Core.day cold: the first call of a page (Hebrew years, the reading
//   schedule and a week of times are all built);
// - Core.day warm: the same day asked again, as the screen does;
// - Core.day, new week: a week not asked before, with the calendar's years
//   already built (what the screen pays once a week);
// - Core.normalize of a full document (60 announcements, 40 pictures,
//   34 rows, 500 overrides).
// Run: node bench/core.bench.js   (figures are medians, in milliseconds;
// warm and normalize are means over batches of calls)
"use strict";

const fs = require("node:fs");
const path = require("node:path");
const vm = require("node:vm");
const { load, root } = require("../tests/web/load.js");

const FILES = ["web/engine/cal.js", "web/board/core.js"];
const COLD_RUNS = 15;
const BATCHES = 15;
const BATCH = 50;
const WEEKS = 30;

// Runs inside the page or the vm context, where Core and Cal are globals.
// Returns lists of sample times in milliseconds.
function measure(opts) {
  function median(xs) {
    const s = xs.slice().sort(function (a, b) {
      return a - b;
    });
    return s[Math.floor(s.length / 2)];
  }
  function timed(f) {
    const t = performance.now();
    f();
    return performance.now() - t;
  }
  // The mean time of one call over a batch, since a browser's clock is
  // coarser than one fast call.
  function batched(f, n) {
    return (
      timed(function () {
        for (let i = 0; i < n; i++) f();
      }) / n
    );
  }
  function fullDoc() {
    const d = Core.blank();
    const row = function (i) {
      return {
        n: "תפילה " + i,
        mode: i % 2 ? "rel" : "fixed",
        v: "07:15",
        z: "shkia",
        o: -i,
        days: "01234"
      };
    };
    d.rows.fri = [];
    d.rows.shab = [];
    d.rows.week = [];
    for (let i = 0; i < 12; i++) {
      d.rows.fri.push(row(i));
      d.rows.shab.push(row(i));
    }
    for (let i = 0; i < 10; i++) d.rows.week.push(row(i));
    d.slides = [];
    for (let i = 0; i < 60; i++)
      d.slides.push({
        id: "s" + i,
        k: "mazal",
        title: "כותרת " + i,
        text: "טקסט ארוך של מודעה ".repeat(15),
        sub: "שורה",
        from: "2025-01-01",
        to: "2025-12-31",
        days: "0123456",
        t1: "08:00",
        t2: "22:00"
      });
    d.media = [];
    for (let i = 0; i < 40; i++)
      d.media.push({
        id: "m" + i,
        file: "picture" + i + (i % 5 ? ".jpg" : ".pdf"),
        name: "תמונה " + i,
        secs: 15,
        days: "12345"
      });
    d.over = {};
    for (let i = 0; i < 500; i++) d.over[2000 + i + "-06-21"] = "פרשה " + i;
    return JSON.parse(JSON.stringify(d));
  }
  const D = Core.blank();
  const out = {};
  if (opts.cold) {
    out.cold = timed(function () {
      Core.day(D, "2025-06-20");
    });
    return out;
  }
  Core.day(D, "2025-06-20");
  const warm = [];
  for (let i = 0; i < opts.batches; i++)
    warm.push(
      batched(function () {
        Core.day(D, "2025-06-20");
      }, opts.batch)
    );
  const weeks = [];
  for (let i = 1; i <= opts.weeks; i++) {
    const s = Cal.addDays("2025-06-20", 7 * i);
    weeks.push(
      timed(function () {
        Core.day(D, s);
      })
    );
  }
  const doc = fullDoc();
  const norm = [];
  for (let i = 0; i < opts.batches; i++)
    norm.push(
      batched(function () {
        Core.normalize(doc);
      }, opts.batch)
    );
  out.warm = median(warm);
  out.week = median(weeks);
  out.normalize = median(norm);
  return out;
}

function median(xs) {
  const s = xs.slice().sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

function report(where, cold, rest) {
  const f = (x) => x.toFixed(3).padStart(9);
  console.log(where);
  console.log(
    "  Core.day cold       " + f(median(cold)) + " ms  (median of " + cold.length + " fresh loads)"
  );
  console.log("  Core.day warm       " + f(rest.warm) + " ms  (same day again)");
  console.log("  Core.day new week   " + f(rest.week) + " ms  (calendar years built)");
  console.log("  Core.normalize full " + f(rest.normalize) + " ms");
}

const opts = { batches: BATCHES, batch: BATCH, weeks: WEEKS };

function inNode() {
  const run = (o) => {
    const ctx = load(FILES);
    ctx.performance = performance;
    ctx.opts = o;
    return vm.runInContext("(" + measure.toString() + ")(opts)", ctx);
  };
  const cold = [];
  for (let i = 0; i < COLD_RUNS; i++) cold.push(run({ cold: true }).cold);
  report("node " + process.version, cold, run(opts));
}

async function inChromium() {
  const { chromium } = require(path.join(root, "node_modules", "playwright-core"));
  const browser = await chromium.launch({
    executablePath: "/usr/bin/chromium",
    args: [
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync"
    ]
  });
  const code = FILES.map((f) => fs.readFileSync(path.join(root, f), "utf8")).join("\n");
  const fresh = async () => {
    const page = await browser.newPage();
    await page.goto("about:blank");
    await page.addScriptTag({ content: code });
    return page;
  };
  try {
    const cold = [];
    for (let i = 0; i < COLD_RUNS; i++) {
      const page = await fresh();
      cold.push((await page.evaluate(measure, { cold: true })).cold);
      await page.close();
    }
    const page = await fresh();
    report("chromium " + browser.version(), cold, await page.evaluate(measure, opts));
  } finally {
    await browser.close();
  }
}

inNode();
inChromium().catch((e) => {
  console.error("chromium: " + e.message);
  process.exitCode = 1;
});
