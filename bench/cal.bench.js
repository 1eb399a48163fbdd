// Benchmarks of the calendar engine, in node and in chromium:
// - Cal.schedule cold: one year's readings on a fresh page (the year records
//   of that year and the next are built too);
// - Cal.schedule warm: the same schedule asked again;
// - Cal.parasha cold: the reading of a date's week on a fresh page (two year
//   records and a schedule are built);
// - Cal.parasha warm, Cal.hd warm and Cal.dayNote warm: the questions the
//   screen asks every second, once the year is built;
// - Cal.zmanim: the times of one day (computed afresh every call);
// - Cal.hhmm: one moment written as a wall-clock time.
// A page's first date formatter of any kind costs tens of milliseconds in
// chromium (the platform loads its calendar data), so each cold figure is
// given twice: on a page that has not formatted a date yet, and on one whose
// clock has already made a formatter, as the board's has.
// In node the engine runs in the main realm: a vm context slows every global
// lookup (Math, Intl) several times over and would not show the page's speed.
// Run: node bench/cal.bench.js   (figures are medians, in milliseconds)
"use strict";

const fs = require("node:fs");
const path = require("node:path");
const vm = require("node:vm");
const { root } = require("../tests/web/load.js");

const FILE = "web/engine/cal.js";
const COLD_RUNS = 15;
const WARM_RUNS = 2000;

// Runs inside the page or in node, where Cal is a global made fresh for each
// cold run. Returns times in milliseconds.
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
  // Each sample times a batch of calls, so that the timer's resolution (a
  // tenth of a millisecond in a browser) does not swamp a quick call.
  function perCall(f, batch) {
    const xs = [];
    for (let i = 0; i < 21; i++)
      xs.push(
        timed(function () {
          for (let j = 0; j < batch; j++) f();
        }) / batch
      );
    return median(xs);
  }
  const jerusalem = { lat: 31.778, lon: 35.235 };
  if (opts.clock) {
    new Intl.DateTimeFormat("en-GB", {
      hour: "2-digit",
      minute: "2-digit",
      hourCycle: "h23",
      timeZone: "Asia/Jerusalem"
    }).format(new Date());
  }
  if (opts.cold === "schedule")
    return timed(function () {
      Cal.schedule(5785, false);
    });
  if (opts.cold === "parasha")
    return timed(function () {
      Cal.parasha("2025-03-15", true);
    });
  Cal.parasha("2025-03-15", true);
  Cal.schedule(5785, false);
  return {
    schedule: perCall(function () {
      Cal.schedule(5785, false);
    }, opts.warmRuns),
    parasha: perCall(function () {
      Cal.parasha("2025-03-15", true);
    }, opts.warmRuns),
    hd: perCall(function () {
      Cal.hd("2025-03-15");
    }, opts.warmRuns),
    dayNote: perCall(function () {
      Cal.dayNote("2025-03-15", true);
    }, opts.warmRuns),
    zmanim: perCall(function () {
      Cal.zmanim("2025-06-20", jerusalem);
    }, opts.warmRuns),
    hhmm: perCall(function () {
      Cal.hhmm(1750405680000, "Asia/Jerusalem", "");
    }, opts.warmRuns / 10)
  };
}

function median(xs) {
  const s = xs.slice().sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

const COLD = [
  ["schedule", false, "Cal.schedule cold, first formatter "],
  ["schedule", true, "Cal.schedule cold, clock running   "],
  ["parasha", false, "Cal.parasha cold, first formatter  "],
  ["parasha", true, "Cal.parasha cold, clock running    "]
];

function report(where, cold, warm) {
  const f = (x) => x.toFixed(4).padStart(10);
  console.log(where);
  COLD.forEach(([, , label], i) => {
    console.log(
      "  " + label + f(median(cold[i])) + " ms  (median of " + cold[i].length + " fresh loads)"
    );
  });
  console.log("  Cal.schedule warm                  " + f(warm.schedule) + " ms");
  console.log("  Cal.parasha warm                   " + f(warm.parasha) + " ms");
  console.log("  Cal.hd warm                        " + f(warm.hd) + " ms");
  console.log("  Cal.dayNote warm                   " + f(warm.dayNote) + " ms");
  console.log(
    "  Cal.zmanim                         " +
      f(warm.zmanim) +
      " ms  (one day: six depressions and noon)"
  );
  console.log(
    "  Cal.hhmm                           " + f(warm.hhmm) + " ms  (one formatter per zone, kept)"
  );
}

// A fresh Cal (empty caches) in node's main realm for each run.
function inNode() {
  const code = fs.readFileSync(path.join(root, FILE), "utf8");
  const run = (o) => {
    vm.runInThisContext(code, { filename: FILE });
    return measure(o);
  };
  const cold = COLD.map(([what, clock]) =>
    Array.from({ length: COLD_RUNS }, () => run({ cold: what, clock }))
  );
  report("node " + process.version, cold, run({ warmRuns: WARM_RUNS }));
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
  const code = fs.readFileSync(path.join(root, FILE), "utf8");
  const fresh = async () => {
    const page = await browser.newPage();
    await page.goto("about:blank");
    await page.addScriptTag({ content: code });
    return page;
  };
  const coldRuns = async (what, clock) => {
    const xs = [];
    for (let i = 0; i < COLD_RUNS; i++) {
      const page = await fresh();
      xs.push(await page.evaluate(measure, { cold: what, clock }));
      await page.close();
    }
    return xs;
  };
  try {
    const cold = [];
    for (const [what, clock] of COLD) cold.push(await coldRuns(what, clock));
    const page = await fresh();
    report(
      "chromium " + browser.version(),
      cold,
      await page.evaluate(measure, { warmRuns: WARM_RUNS })
    );
  } finally {
    await browser.close();
  }
}

inNode();
inChromium().catch((e) => {
  console.error("chromium: " + e.message);
  process.exitCode = 1;
});
