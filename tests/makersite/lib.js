// Shared pieces of the site's tests: the real makersite binary started on a
// port of its own choosing (so that runs never collide), requests over
// loopback from any 127.x.y.z address (each one a separate client to the
// site), and a throw-away PostgreSQL cluster.
"use strict";
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const net = require("node:net");
const http = require("node:http");
const { spawn, spawnSync } = require("node:child_process");

const ROOT = path.resolve(__dirname, "..", "..");
const BIN = process.env.MAKERSITE_BIN || path.join(ROOT, "build", "makersite");
const CONTENT = path.join(ROOT, "makersite", "content");

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Every site this process started; a test file that ends early (a failure,
// a time-out) still stops them.
const running = new Set();
process.on("exit", () => {
  for (const p of running) if (p.exitCode === null && p.signalCode === null) p.kill("SIGKILL");
});

function tempDir(name) {
  return fs.mkdtempSync(path.join(os.tmpdir(), `makersite-${name}-`));
}

// Starts the site with the arguments given after its --listen; resolves
// { proc, port, out(), err(), exited } once it listens.
function startSite(args, { env = {} } = {}) {
  const proc = spawn(BIN, ["--listen", "127.0.0.1:0", ...args], {
    env: { PATH: process.env.PATH, LANG: "C.UTF-8", ...env },
    stdio: ["ignore", "pipe", "pipe"]
  });
  let out = "";
  let err = "";
  proc.stdout.on("data", (d) => (out += d));
  proc.stderr.on("data", (d) => (err += d));
  running.add(proc);
  const exited = new Promise((resolve) =>
    proc.on("exit", (code, signal) => {
      running.delete(proc);
      resolve({ code, signal });
    })
  );
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`makersite did not start: ${err}`)), 10000);
    const look = () => {
      const m = /listening on 127\.0\.0\.1:(\d+)/.exec(err);
      if (!m) return;
      clearTimeout(timer);
      proc.stderr.off("data", look);
      resolve({ proc, port: Number(m[1]), out: () => out, err: () => err, exited });
    };
    proc.stderr.on("data", look);
    exited.then(({ code }) => {
      clearTimeout(timer);
      reject(new Error(`makersite ended with ${code}: ${err}`));
    });
  });
}

// Stops a site it started, by its process id, and waits for the end.
async function stopSite(site, signal = "SIGTERM") {
  if (site.proc.exitCode !== null || site.proc.signalCode !== null) return site.exited;
  site.proc.kill(signal);
  return site.exited;
}

// One request. `from` is the client's own loopback address (127.0.0.1 by
// default). Resolves { status, headers, body, json }.
function call(port, p, { method = "GET", headers = {}, body, from = "127.0.0.1" } = {}) {
  return new Promise((resolve, reject) => {
    const req = http.request(
      { host: "127.0.0.1", port, path: p, method, headers, localAddress: from, agent: false },
      (res) => {
        const chunks = [];
        res.on("data", (c) => chunks.push(c));
        res.on("end", () => {
          const text = Buffer.concat(chunks).toString("utf8");
          let json;
          try {
            json = JSON.parse(text);
          } catch {
            json = undefined;
          }
          resolve({ status: res.statusCode, headers: res.headers, body: text, json });
        });
      }
    );
    req.on("error", reject);
    if (body !== undefined) req.write(body);
    req.end();
  });
}

// Raw bytes over a fresh connection, resolving everything the site sent
// until it closed.
function raw(port, chunks, { gap = 0, from = "127.0.0.1" } = {}) {
  return new Promise((resolve) => {
    const s = net.connect({ port, host: "127.0.0.1", localAddress: from });
    let got = "";
    s.on("data", (d) => (got += d.toString("utf8")));
    s.on("error", () => {});
    s.on("close", () => resolve(got));
    s.on("connect", async () => {
      for (const c of chunks) {
        if (s.destroyed) break;
        s.write(c);
        if (gap) await sleep(gap);
      }
    });
  });
}

// A client of the board service bound to one site.
function boards(port, from) {
  const key = (k) => (k === undefined ? {} : { "X-Key": k });
  return {
    create: () => call(port, "/vik/board", { method: "POST", from }),
    get: (id, k) => call(port, `/vik/board/${id}`, { headers: key(k), from }),
    put: (id, k, body) =>
      call(port, `/vik/board/${id}`, {
        method: "PUT",
        headers: { "Content-Type": "application/json", ...key(k) },
        body: typeof body === "string" ? body : JSON.stringify(body),
        from
      }),
    del: (id, k) => call(port, `/vik/board/${id}`, { method: "DELETE", headers: key(k), from }),
    revs: (id, k, rev) =>
      call(port, `/vik/board/${id}/revs${rev === undefined ? "" : `/${rev}`}`, {
        headers: key(k),
        from
      })
  };
}

// The record the program sends: its export of a board.
function record(overrides = {}) {
  return {
    v: 1,
    rows: {
      fri: [{ n: "מנחה וקבלת שבת", mode: "rel", v: "", z: "candle", o: 10 }],
      shab: [{ n: "שחרית", mode: "fixed", v: "08:00", z: "shkia", o: 0 }],
      week: [{ n: "שחרית", mode: "fixed", v: "06:30", z: "shkia", o: 0, days: "012345" }]
    },
    slides: [
      {
        id: "a1",
        k: "msg",
        title: "ברוכים הבאים",
        text: "שלום",
        sub: "",
        on: true,
        from: "",
        to: "",
        days: "0123456",
        t1: "",
        t2: ""
      }
    ],
    ticker: "שורה רצה",
    over: {},
    shul: "בית הכנסת",
    ...overrides
  };
}

// --- a throw-away PostgreSQL cluster ---------------------------------------

function pgBin(name) {
  const base = "/usr/lib/postgresql";
  if (!fs.existsSync(base)) return null;
  for (const v of fs.readdirSync(base).sort().reverse()) {
    const p = path.join(base, v, "bin", name);
    if (fs.existsSync(p)) return p;
  }
  return null;
}

// Starts a cluster in a temporary folder, listening on a unix socket only.
// PostgreSQL refuses to run as root, so as root the cluster belongs to the
// user `nobody`. Resolves { uri, stop() }, or { skip: reason } when it
// cannot start here.
async function startPostgres() {
  const initdb = pgBin("initdb");
  const postgres = pgBin("postgres");
  if (!initdb || !postgres) return { skip: "PostgreSQL is not installed (initdb not found)" };
  const dir = tempDir("pg");
  const data = path.join(dir, "data");
  const asRoot = process.getuid() === 0;
  const user = asRoot ? "nobody" : os.userInfo().username;
  const as = (cmd) => (asRoot ? ["runuser", ["-u", user, "--", ...cmd]] : [cmd[0], cmd.slice(1)]);
  if (asRoot) {
    fs.chmodSync(dir, 0o755);
    spawnSync("chown", [user, dir]);
  }
  const [initCmd, initArgs] = as([
    initdb,
    "-D",
    data,
    "-E",
    "UTF8",
    "--locale=C",
    "-A",
    "trust",
    "-U",
    user
  ]);
  const init = spawnSync(initCmd, initArgs, { encoding: "utf8" });
  if (init.status !== 0) {
    fs.rmSync(dir, { recursive: true, force: true });
    return { skip: `initdb failed: ${init.stderr || init.error}` };
  }
  const [pgCmd, pgArgs] = as([
    postgres,
    "-D",
    data,
    "-k",
    dir,
    "-c",
    "listen_addresses=",
    "-c",
    "fsync=off",
    "-c",
    "max_connections=200",
    "-c",
    "shared_buffers=128MB"
  ]);
  const proc = spawn(pgCmd, pgArgs, { stdio: ["ignore", "ignore", "pipe"] });
  let log = "";
  proc.stderr.on("data", (d) => (log += d));
  const socket = path.join(dir, ".s.PGSQL.5432");
  for (let i = 0; i < 200 && !fs.existsSync(socket); i++) await sleep(50);
  if (!fs.existsSync(socket)) {
    proc.kill("SIGKILL");
    fs.rmSync(dir, { recursive: true, force: true });
    return { skip: `postgres did not start: ${log}` };
  }
  const uri = `postgresql://${user}@/postgres?host=${dir}`;
  return {
    uri,
    dir,
    async stop() {
      // The postmaster's own id is the first line of postmaster.pid; runuser
      // may stand between it and us.
      const pidFile = path.join(data, "postmaster.pid");
      const pid = fs.existsSync(pidFile)
        ? Number(fs.readFileSync(pidFile, "utf8").split("\n")[0])
        : 0;
      if (pid) {
        try {
          process.kill(pid, "SIGINT");
        } catch {}
        for (let i = 0; i < 200; i++) {
          try {
            process.kill(pid, 0);
          } catch {
            break;
          }
          await sleep(50);
        }
      }
      if (proc.exitCode === null) proc.kill("SIGKILL");
      fs.rmSync(dir, { recursive: true, force: true });
    }
  };
}

module.exports = {
  ROOT,
  BIN,
  CONTENT,
  sleep,
  tempDir,
  startSite,
  stopSite,
  call,
  raw,
  boards,
  record,
  startPostgres
};
