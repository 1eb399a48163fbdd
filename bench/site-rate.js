// An open-loop load at a fixed rate: requests leave on a timetable whatever
// the answers do, and each one's latency counts from the moment it was due,
// so a stalled server shows in the figures instead of slowing the load.
//   node bench/site-rate.js PORT RATE SECONDS keep|close GET|PUT BOARDS-FILE|PATH [BODY-FILE]
// With a BOARDS-FILE ("ID KEY" lines) each request goes to a random board;
// any other target is a path that every request asks for.
"use strict";
const fs = require("node:fs");
const http = require("node:http");

const [port, rate, seconds, mode, method, target, bodyFile] = process.argv.slice(2);
const keep = mode === "keep";
const agent = keep ? new http.Agent({ keepAlive: true, maxSockets: 512 }) : false;
const boards = fs.existsSync(target)
  ? fs
      .readFileSync(target, "utf8")
      .trim()
      .split("\n")
      .map((l) => l.split(" "))
  : null;
const body = bodyFile ? `{"src":"pc","data":${fs.readFileSync(bodyFile, "utf8")}}` : undefined;
const total = Math.round(Number(rate) * Number(seconds));

const times = [];
let errors = 0;
let bytes = 0;

function one(due) {
  let path = target;
  const headers = keep ? {} : { Connection: "close" };
  if (boards) {
    const [id, key] = boards[Math.floor(Math.random() * boards.length)];
    path = `/vik/board/${id}`;
    headers["X-Key"] = key;
  }
  if (body) headers["Content-Type"] = "application/json";
  return new Promise((resolve) => {
    const req = http.request(
      { host: "127.0.0.1", port: Number(port), path, method, headers, agent },
      (res) => {
        res.on("data", (d) => (bytes += d.length));
        res.on("end", () => {
          if (res.statusCode !== 200) errors++;
          times.push(Number(process.hrtime.bigint() - due) / 1e6);
          resolve();
        });
      }
    );
    req.on("error", () => {
      errors++;
      resolve();
    });
    if (body) req.write(body);
    req.end();
  });
}

(async () => {
  const start = process.hrtime.bigint();
  const step = 1e9 / Number(rate);
  const pending = [];
  for (let i = 0; i < total; i++) {
    const due = start + BigInt(Math.round(i * step));
    const wait = Number(due - process.hrtime.bigint()) / 1e6;
    if (wait > 1) await new Promise((r) => setTimeout(r, wait));
    pending.push(one(due));
  }
  await Promise.all(pending);
  const took = Number(process.hrtime.bigint() - start) / 1e9;
  times.sort((a, b) => a - b);
  const q = (p) =>
    times.length ? times[Math.min(times.length - 1, Math.floor(p * times.length))].toFixed(2) : "-";
  console.log(
    `${(times.length / took).toFixed(0).padStart(6)} req/s  p50 ${q(0.5)} ms  p99 ${q(0.99)} ms  max ${q(1)} ms  errors ${errors}  ${(bytes / took / 1e6).toFixed(1)} MB/s`
  );
  if (agent) agent.destroy();
})();
