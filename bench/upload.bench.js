// Benchmark of a picture upload against the real program, in a temporary
// home: a 25 MiB picture (random bytes behind a PNG signature) sent as a data
// address to POST /api/mediaput, the way the editor sends it, with the token
// the served main page carries.
// - the program's peak resident memory (VmHWM) before and after one upload,
//   its resident memory (VmRSS) before and after, and the time of the upload;
// - the time of further uploads to the same program;
// - uploads over the limits: one byte more than 25 MiB of picture, and a body
//   over 40 MiB: the answer, the time, the peak memory, whether a file was
//   left in the media folder and whether the program still answers.
// Each case runs in a freshly started program, so that its peak is its own.
// Run: node bench/upload.bench.js   (takes the shared port lock itself;
// MELVORA_BIN picks the program, BENCH_UPLOADS the number of further uploads)
"use strict";
const fs = require("node:fs");
const path = require("node:path");
const http = require("node:http");
const crypto = require("node:crypto");

const { holdPortLock, makeHome, start, sleep, PORT } = require("../tests/e2e/lib");

holdPortLock(__filename);

const LIMIT = 26214400;
const BODY_LIMIT = 41943040;
const UPLOADS = Number(process.env.BENCH_UPLOADS || 5);
// Linux counts CPU time in /proc in ticks of 1/100 s.
const CLOCK_TICKS = 100;
const PNG_SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

// A picture of exactly `bytes` bytes: the PNG signature, then random bytes.
function picture(bytes) {
  return Buffer.concat([PNG_SIGNATURE, crypto.randomBytes(bytes - PNG_SIGNATURE.length)]);
}

// The request body the editor sends for a picture: {"data": data address}.
function uploadBody(bytes) {
  return Buffer.from(
    JSON.stringify({ data: `data:image/png;base64,${picture(bytes).toString("base64")}` })
  );
}

// The user and system CPU time the process has used, in ms.
function cpuMs(pid) {
  // The fields after the command name, which is in parentheses and may hold spaces.
  const stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
  const fields = stat.slice(stat.lastIndexOf(") ") + 2).split(" ");
  const tick = 1000 / CLOCK_TICKS;
  return { user: Number(fields[11]) * tick, system: Number(fields[12]) * tick };
}

// VmHWM and VmRSS of the process, in KiB.
function memory(pid) {
  const status = fs.readFileSync(`/proc/${pid}/status`, "utf8");
  const field = (name) => Number(new RegExp(`${name}:\\s+(\\d+)`).exec(status)[1]);
  return { hwm: field("VmHWM"), rss: field("VmRSS") };
}

// One POST of the body; resolves { status, text, ms } or, when the program
// ends the connection before a whole answer, { error, ms }.
function post(token, body) {
  return new Promise((resolve) => {
    const t0 = process.hrtime.bigint();
    const ms = () => Number(process.hrtime.bigint() - t0) / 1e6;
    let settled = false;
    const done = (r) => {
      if (!settled) {
        settled = true;
        resolve({ ...r, ms: ms() });
      }
    };
    const req = http.request(
      {
        host: "127.0.0.1",
        port: PORT,
        path: "/api/mediaput",
        method: "POST",
        agent: false,
        headers: {
          Host: `127.0.0.1:${PORT}`,
          "X-Token": token,
          "Content-Type": "application/json",
          "Content-Length": body.length
        }
      },
      (res) => {
        const chunks = [];
        res.on("data", (c) => chunks.push(c));
        res.on("end", () =>
          done({ status: res.statusCode, text: Buffer.concat(chunks).toString("utf8").trim() })
        );
        res.on("error", (e) => done({ error: e.code || e.message }));
      }
    );
    // The program may answer and close before it has read all of a body over
    // its limit; the answer, if it came, is what counts.
    req.on("error", (e) => done({ error: e.code || e.message }));
    req.end(body);
  });
}

const mib = (kib) => `${(kib / 1024).toFixed(1).padStart(6)} MiB`;
const mediaFiles = (h) => {
  const folder = path.join(h.home, ".config", "Pardelo", "media");
  return fs.existsSync(folder) ? fs.readdirSync(folder).length : 0;
};

// Starts a program in a home of its own, lets it settle, runs the part.
async function fresh(part) {
  const h = makeHome();
  const app = await start(h);
  try {
    await sleep(300);
    return await part(h, app);
  } finally {
    await app.stop();
    h.remove();
  }
}

// One upload into a fresh program: memory before and after, time, answer.
function once(label, body) {
  return fresh(async (h, app) => {
    const before = memory(app.pid);
    const cpuBefore = cpuMs(app.pid);
    const r = await post(app.token, body);
    const after = memory(app.pid);
    const cpuAfter = cpuMs(app.pid);
    const answer = r.error ? `connection ended (${r.error})` : `${r.status} ${r.text}`;
    const ping = await app.api("/api/ping").then(
      (p) => p.status,
      (e) => e.code || e.message
    );
    console.log(
      `${label}: body ${(body.length / 2 ** 20).toFixed(1)} MiB, ${r.ms.toFixed(0)} ms, answer ${answer}`
    );
    console.log(
      `  program CPU for it: user ${(cpuAfter.user - cpuBefore.user).toFixed(0)} ms, system ${(cpuAfter.system - cpuBefore.system).toFixed(0)} ms`
    );
    console.log(
      `  VmHWM ${mib(before.hwm)} before, ${mib(after.hwm)} after, peak growth ${mib(after.hwm - before.rss)} over the RSS before`
    );
    console.log(
      `  VmRSS ${mib(before.rss)} before, ${mib(after.rss)} after; files in the media folder: ${mediaFiles(h)}; /api/ping afterwards: ${ping}`
    );
  });
}

// Further uploads of the same picture into one program: times, and where
// the peak and the resident memory end up.
function repeated(body) {
  return fresh(async (h, app) => {
    const times = [];
    const answers = [];
    for (let i = 0; i < UPLOADS; i++) {
      const r = await post(app.token, body);
      times.push(r.ms);
      answers.push(r.status ?? r.error);
    }
    const after = memory(app.pid);
    await sleep(500);
    const settled = memory(app.pid);
    const s = times.slice().sort((a, b) => a - b);
    console.log(
      `${UPLOADS} uploads of 25 MiB in one program: ${times.map((t) => t.toFixed(0)).join(", ")} ms (median ${s[Math.floor(s.length / 2)].toFixed(0)} ms), answers ${answers.join(", ")}`
    );
    console.log(
      `  VmHWM ${mib(after.hwm)} after them; VmRSS ${mib(after.rss)} right after, ${mib(settled.rss)} half a second later; files: ${mediaFiles(h)}`
    );
  });
}

(async () => {
  const atLimit = uploadBody(LIMIT);
  await once("25 MiB picture (exactly the limit)", atLimit);
  await repeated(atLimit);
  await once("one byte over 25 MiB", uploadBody(LIMIT + 1));
  // base64 takes 4 bytes for every 3, so this picture's body passes 40 MiB.
  await once("body over 40 MiB", uploadBody(Math.ceil((BODY_LIMIT * 3) / 4) + 3));
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
