// Benchmarks of the printed outputs against the real program:
// - POST /api/pdf end to end with Debian's chromium, five exports in a row
//   (aim: median at most 2.5 s);
// - POST /api/docx of 200 paragraphs and 10 pictures of 200 KB each: the
//   time to the answer (aim: at most 150 ms) and the growth of the program's
//   peak resident memory over the request, against the body's size (aim: at
//   most 4 times);
// - GET /kit of a job whose data is 1 MiB (aim: at most 10 ms).
// Run: node bench/outputs.bench.js [pdf|docx|kit]   (takes the shared port
// lock itself)
"use strict";
const fs = require("node:fs");
const crypto = require("node:crypto");

const { holdPortLock, makeHome, start } = require("../tests/e2e/lib");

holdPortLock(__filename);
const { printingBrowser, realChromium } = require("../tests/e2e/pdf-lib");

const ms = (t0) => Number(process.hrtime.bigint() - t0) / 1e6;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const fmt = (xs) => xs.map((x) => x.toFixed(1)).join(", ");

// The program's peak and current resident memory, in bytes.
function memory(pid) {
  const status = fs.readFileSync(`/proc/${pid}/status`, "utf8");
  const kb = (name) => Number(new RegExp(`${name}:\\s+(\\d+)`).exec(status)[1]) * 1024;
  return { peak: kb("VmHWM"), now: kb("VmRSS") };
}

async function timed(app, p, body) {
  const t0 = process.hrtime.bigint();
  const r = await app.api(p, body === undefined ? {} : { method: "POST", body });
  if (r.status !== 200) throw new Error(`${p}: ${r.status} ${r.body.slice(0, 200)}`);
  return ms(t0);
}

async function pdf() {
  const h = makeHome();
  printingBrowser(h, realChromium);
  const app = await start(h);
  try {
    const body = JSON.stringify({ name: "bench", data: { x: 1 }, parts: [] });
    const times = [];
    for (let i = 0; i < 5; i++) times.push(await timed(app, "/api/pdf", body));
    console.log(
      `/api/pdf, five in a row (ms): ${fmt(times)}; median ${median(times).toFixed(0)} ms`
    );
  } finally {
    await app.stop();
    h.remove();
  }
}

function docxBody() {
  const blocks = [];
  for (let i = 0; i < 200; i++)
    blocks.push({
      t: "p",
      runs: [{ text: `פסקה ${i}: ${"טקסט לדוגמה ".repeat(8)}`, b: i % 2 === 0 }]
    });
  for (let i = 0; i < 10; i++) {
    const img = `data:image/png;base64,${crypto.randomBytes(200 * 1024).toString("base64")}`;
    blocks.splice(i * 20, 0, { t: "p", runs: [{ img, w: 200, h: 150 }] });
  }
  return JSON.stringify({ name: "bench", doc: { title: "בדיקה", credit: "קרדיט", blocks } });
}

async function docx() {
  const h = makeHome();
  const app = await start(h);
  try {
    const body = docxBody();
    const before = memory(app.pid);
    const first = await timed(app, "/api/docx", body);
    const after = memory(app.pid);
    const growth = after.peak - before.now;
    const times = [first];
    for (let i = 0; i < 9; i++) times.push(await timed(app, "/api/docx", body));
    const mib = (b) => (b / 1048576).toFixed(2);
    console.log(
      `/api/docx, 200 paragraphs and 10 pictures of 200 KB, body ${mib(body.length)} MiB: ` +
        `median ${median(times).toFixed(1)} ms (${fmt(times)})`
    );
    console.log(
      `  peak resident memory grew by ${mib(growth)} MiB over the first request: ` +
        `${(growth / body.length).toFixed(2)} times the body`
    );
  } finally {
    await app.stop();
    h.remove();
  }
}

// The identifier of the job of the latest print window the program opened.
async function printJob(h, app, body) {
  const before = h.records().length;
  await timed(app, "/api/print", JSON.stringify(body));
  const recs = await h.settled(before + 1);
  const window = recs.filter((r) => r.args[0].includes("/kit?")).pop();
  return /job=([0-9a-f]+)/.exec(window.args[0])[1];
}

async function kit() {
  const h = makeHome();
  const app = await start(h);
  try {
    await h.settled(1);
    const big = await printJob(h, app, {
      data: { text: "א".repeat(1 << 19), tag: "</script>" },
      parts: ["week"]
    });
    const small = await printJob(h, app, { data: { text: "א" }, parts: ["week"] });
    for (const [what, job] of [
      ["1 MiB of data", big],
      ["a few bytes of data (the page and the exchange alone)", small]
    ]) {
      const times = [];
      for (let i = 0; i < 50; i++) times.push(await timed(app, `/kit?job=${job}`));
      console.log(
        `/kit with ${what}, 50 requests: median ${median(times).toFixed(2)} ms, ` +
          `slowest ${Math.max(...times).toFixed(2)} ms`
      );
    }
  } finally {
    await app.stop();
    h.remove();
  }
}

(async () => {
  const only = process.argv[2];
  for (const [name, run] of Object.entries({ pdf, docx, kit }))
    if (!only || only === name) await run();
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
