// Benchmarks of the printed outputs against the real program:
// - POST /api/pdf end to end with Debian's chromium, five exports in a row
//   (aim: median at most 2.5 s);
// - POST /api/docx of 200 paragraphs and 10 pictures of 200 KB each: the
//   time to the answer (aim: at most 150 ms) and the growth of the program's
//   peak resident memory over the request, against the body's size (aim: at
//   most 4 times);
// - GET /kit of a job whose data is 1 MiB, each on a fresh connection as a
//   print window makes it: the time to the last byte of the page, read as
//   bytes (aim: median at most 10 ms). The same requests made through the
//   tests' helper, which also turns the page into text, are shown beside it:
//   node's decoding of a page of 1 MiB of Hebrew takes several milliseconds
//   of its own, which is the client's work and not the program's.
// Every figure is printed with its aim, "meets" or "MISSES", and the
// machine's load (other people benchmark on this machine too).
// Run: node bench/outputs.bench.js [pdf|docx|kit]   (takes the shared port
// lock itself)
"use strict";
const fs = require("node:fs");
const os = require("node:os");
const http = require("node:http");
const crypto = require("node:crypto");

const { holdPortLock, makeHome, start, PORT } = require("../tests/e2e/lib");

holdPortLock(__filename);
const { printingBrowser, realChromium } = require("../tests/e2e/pdf-lib");

const ms = (t0) => Number(process.hrtime.bigint() - t0) / 1e6;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const fmt = (xs) => xs.map((x) => x.toFixed(1)).join(", ");
const verdict = (ok) => (ok ? "meets" : "MISSES");

function load() {
  const [one, five] = os.loadavg();
  console.log(
    `  machine load: ${one.toFixed(2)} (1 min), ${five.toFixed(2)} (5 min) on ${os.cpus().length} cores`
  );
}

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
    const mid = median(times);
    console.log(
      `/api/pdf, five in a row (ms): ${fmt(times)}; median ${mid.toFixed(0)} ms` +
        `   aim median <= 2500 ms  ${verdict(mid <= 2500)}`
    );
    load();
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
    const mid = median(times);
    const timesBody = growth / body.length;
    console.log(
      `/api/docx, 200 paragraphs and 10 pictures of 200 KB, body ${mib(body.length)} MiB: ` +
        `median ${mid.toFixed(1)} ms (${fmt(times)})   aim median <= 150 ms  ${verdict(mid <= 150)}`
    );
    console.log(
      `  peak resident memory grew by ${mib(growth)} MiB over the first request: ` +
        `${timesBody.toFixed(2)} times the body   aim <= 4 times  ${verdict(timesBody <= 4)}`
    );
    load();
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

// One GET of the path on a fresh connection: the milliseconds from sending
// it to the last byte of the body, which is kept as bytes, never decoded.
function lastByte(p) {
  return new Promise((resolve, reject) => {
    const t0 = process.hrtime.bigint();
    http
      .get({ host: "127.0.0.1", port: PORT, path: p, agent: false }, (res) => {
        let bytes = 0;
        res.on("data", (c) => {
          bytes += c.length;
        });
        res.on("end", () => {
          const t = ms(t0);
          if (res.statusCode !== 200) reject(new Error(`${p}: ${res.statusCode}`));
          else resolve({ ms: t, bytes });
        });
      })
      .on("error", reject);
  });
}

function kitLine(label, times, aim) {
  const sorted = [...times].sort((a, b) => a - b);
  const p95 = sorted[Math.ceil(0.95 * sorted.length) - 1];
  const mid = median(times);
  const aimText = aim === undefined ? "" : `   aim median <= ${aim} ms  ${verdict(mid <= aim)}`;
  console.log(
    `  ${label.padEnd(46)} median ${mid.toFixed(2)} ms, p95 ${p95.toFixed(2)} ms, ` +
      `slowest ${sorted[sorted.length - 1].toFixed(2)} ms${aimText}`
  );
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
    for (const [what, job, aim] of [
      ["1 MiB of data", big, 10],
      ["a few bytes of data (the page and the exchange alone)", small]
    ]) {
      const p = `/kit?job=${job}`;
      const raw = [];
      let bytes = 0;
      for (let i = 0; i < 50; i++) {
        const r = await lastByte(p);
        raw.push(r.ms);
        bytes = r.bytes;
      }
      const decoded = [];
      for (let i = 0; i < 50; i++) decoded.push(await timed(app, p));
      console.log(`/kit with ${what}, a page of ${bytes} bytes, 50 requests each way:`);
      kitLine("to the last byte, read as bytes", raw, aim);
      kitLine("through the tests' helper, decoded to text", decoded);
    }
    load();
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
