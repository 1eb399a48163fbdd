// Benchmarks of the weekly sheet:
// - Core.kitParts and Core.weekDoc in node, for a new board and for the
//   largest board the limits allow (the type size is searched for);
// - POST /api/pdf of the weekly sheet end to end with Debian's chromium,
//   five exports in a row of each board (aim: median at most 2.5 s).
// Run: node bench/sheet.bench.js [build|pdf]   (takes the shared port lock
// itself)
"use strict";
const { holdPortLock, makeHome, start } = require("../tests/e2e/lib");

holdPortLock(__filename);
const { printingBrowser, realChromium } = require("../tests/e2e/pdf-lib");
const { page, largestBoard } = require("../tests/e2e/sheet-lib");

const WED = "2025-06-18";
const HANUKKAH = "2024-12-31";
const ms = (t0) => Number(process.hrtime.bigint() - t0) / 1e6;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const fmt = (xs) => xs.map((x) => x.toFixed(0)).join(", ");

const boards = () => [
  ["a new board", page.Core.blank(), WED],
  ["the largest board", largestBoard(), HANUKKAH]
];

function each(count, run) {
  const times = [];
  for (let i = 0; i < count; i++) {
    const t0 = process.hrtime.bigint();
    run();
    times.push(ms(t0));
  }
  return times;
}

function build() {
  for (const [what, doc, date] of boards()) {
    const kit = each(50, () => page.Core.kitParts({ doc, date }, ["week"]));
    const word = each(50, () => page.Core.weekDoc(doc, date));
    console.log(
      `${what}: kitParts median ${median(kit).toFixed(2)} ms, ` +
        `weekDoc median ${median(word).toFixed(2)} ms (50 each)`
    );
  }
}

async function pdf() {
  const h = makeHome();
  printingBrowser(h, realChromium);
  const app = await start(h);
  try {
    for (const [what, doc, date] of boards()) {
      const body = JSON.stringify({ name: "bench", data: { doc, date }, parts: ["week"] });
      const times = [];
      for (let i = 0; i < 5; i++) {
        const t0 = process.hrtime.bigint();
        const r = await app.api("/api/pdf", { method: "POST", body });
        if (r.status !== 200) throw new Error(`/api/pdf: ${r.status} ${r.body.slice(0, 200)}`);
        times.push(ms(t0));
      }
      console.log(
        `/api/pdf of the weekly sheet of ${what}, five in a row (ms): ${fmt(times)}; ` +
          `median ${median(times).toFixed(0)} ms`
      );
    }
  } finally {
    await app.stop();
    h.remove();
  }
}

(async () => {
  const only = process.argv[2];
  for (const [name, run] of Object.entries({ build, pdf })) if (!only || only === name) await run();
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
