// Benchmarks of the site channel against the real maker's site on loopback
// (build/makersite, every rate limit off) and the program's test build
// (build/melvora-sitetest):
// - /api/remote get and put of a board of about 30 KB, next to the same
//   request made straight to the site from here (a new connection each
//   time, as the relay makes): the latency the relay adds;
// - /api/news answered from its cache, over a kept-alive connection, next to
//   a route that does nothing;
// - 100 callers of /api/news at once while the site takes 2 s to send each
//   file (a stand-in site that counts what it is asked): how many requests
//   reach the site.
// Run: node bench/channel.bench.js   (takes the shared port lock itself)
"use strict";
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const http = require("node:http");

const { holdPortLock, makeHome, start, call } = require("../tests/e2e/lib");

holdPortLock(__filename);
const { makerSite } = require("../tests/e2e/site-lib");
const siteLib = require("../tests/makersite/lib");

const BIN = process.env.MELVORA_SITE_BIN || path.join(__dirname, "..", "build", "melvora-sitetest");
const ROUNDS = Number(process.env.BENCH_ROUNDS || 400);
const NEWS_ROUNDS = Number(process.env.BENCH_NEWS_ROUNDS || 3000);

function board() {
  const slides = [];
  for (let i = 0; i < 40; i++)
    slides.push({
      id: `s${i}`,
      k: "msg",
      title: `מודעה ${i}`,
      text: "שיעור אחרי ערבית ".repeat(20)
    });
  const row = (n, v) => ({ n, mode: "fixed", v, z: "shkia", o: 0, days: "01234" });
  return {
    v: 1,
    rows: {
      fri: [row("מנחה", "19:00")],
      shab: [row("שחרית", "08:00")],
      week: [row("שחרית", "06:30")]
    },
    slides,
    ticker: "שבת שלום",
    over: {},
    shul: "אוהל משה"
  };
}

const ms = (t0) => Number(process.hrtime.bigint() - t0) / 1e6;

function figures(list) {
  const sorted = [...list].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return { p50: at(0.5), p99: at(0.99), mean: list.reduce((a, b) => a + b, 0) / list.length };
}

const show = (f) =>
  `p50 ${f.p50.toFixed(2)} ms, p99 ${f.p99.toFixed(2)} ms, mean ${f.mean.toFixed(2)} ms`;

async function timed(run) {
  const t0 = process.hrtime.bigint();
  const r = await run();
  if (r.status !== 200) throw new Error(`status ${r.status}: ${r.body.slice(0, 200)}`);
  return ms(t0);
}

// The relay and the direct request, taking turns so that both see the same
// machine.
async function compare(name, viaRelay, direct) {
  const relayed = [];
  const straight = [];
  for (let i = 0; i < 20; i++) {
    await viaRelay();
    await direct();
  }
  for (let i = 0; i < ROUNDS; i++) {
    relayed.push(await timed(viaRelay));
    straight.push(await timed(direct));
  }
  const r = figures(relayed);
  const d = figures(straight);
  console.log(`${name} through /api/remote: ${show(r)}`);
  console.log(`${name} straight to the site: ${show(d)}`);
  console.log(
    `${name} added by the relay: p50 ${(r.p50 - d.p50).toFixed(2)} ms, p99 ${(r.p99 - d.p99).toFixed(2)} ms (aim: p99 <= 15 ms)`
  );
}

async function relayBench(app, site) {
  const made = await site.boards().create();
  const { id, key } = made.json;
  const data = board();
  console.log(`board of ${Buffer.byteLength(JSON.stringify(data))} bytes, ${ROUNDS} rounds each`);
  await site.boards().put(id, key, { src: "pc", data });
  const api = (body) => app.api("/api/remote", { method: "POST", body: JSON.stringify(body) });
  const putBody = JSON.stringify({ src: "pc", data });
  await compare(
    "get",
    () => api({ op: "get", id, key }),
    () => siteLib.call(site.port, `/vik/board/${id}`, { headers: { "X-Key": key } })
  );
  await compare(
    "put",
    () => api({ op: "put", id, key, data }),
    () =>
      siteLib.call(site.port, `/vik/board/${id}`, {
        method: "PUT",
        headers: { "X-Key": key, "Content-Type": "application/json" },
        body: putBody
      })
  );
}

// One GET over a kept-alive connection, as the page's browser makes it.
function keptAlive(app, agent, p) {
  return new Promise((resolve, reject) => {
    const req = http.request(
      {
        host: "127.0.0.1",
        port: app.port,
        path: p,
        agent,
        headers: { "X-Token": app.token, Host: `127.0.0.1:${app.port}` }
      },
      (res) => {
        res.resume();
        res.on("end", () => resolve({ status: res.statusCode, body: "" }));
      }
    );
    req.on("error", reject);
    req.end();
  });
}

// /api/news from its cache next to /api/ping (a route that does nothing),
// taking turns over one kept-alive connection: the floor of any request on
// this machine in this run, and what the news adds to it.
async function cachedNews(app) {
  const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });
  await keptAlive(app, agent, "/api/news");
  const news = [];
  const ping = [];
  for (let i = 0; i < NEWS_ROUNDS; i++) {
    news.push(await timed(() => keptAlive(app, agent, "/api/news")));
    ping.push(await timed(() => keptAlive(app, agent, "/api/ping")));
  }
  agent.destroy();
  console.log(
    `/api/news from its cache, ${NEWS_ROUNDS} calls kept alive: ${show(figures(news))} (aim: p99 <= 1 ms)`
  );
  console.log(`/api/ping beside it: ${show(figures(ping))}`);
}

// A site that answers each of the program's files after 2 s.
function slowSite() {
  const asked = { version: 0, ads: 0, other: 0 };
  const server = http.createServer((req, res) => {
    const kind = req.url.endsWith("/version.json")
      ? "version"
      : req.url.endsWith("/ads.json")
        ? "ads"
        : "other";
    asked[kind]++;
    setTimeout(() => {
      const body =
        kind === "version"
          ? '{"version":"1.3.0","url":"https://pardelo.org/#download"}'
          : '{"ads":[{"id":"a","text":"הודעה"}]}';
      res.writeHead(200, { "Content-Type": "application/json" });
      res.end(body);
    }, 2000);
  });
  return new Promise((resolve) =>
    server.listen(0, "127.0.0.1", () => resolve({ server, asked, port: server.address().port }))
  );
}

async function crowdDuringFetch() {
  const slow = await slowSite();
  const h = makeHome();
  const app = await start(h, {
    bin: BIN,
    extraEnv: { MELVORA_SITE_BASE: `http://127.0.0.1:${slow.port}/` }
  });
  try {
    const t0 = process.hrtime.bigint();
    const replies = await Promise.all(
      Array.from({ length: 100 }, () =>
        call(app.port, "/api/news", { headers: { "X-Token": app.token } })
      )
    );
    const took = ms(t0);
    const same = replies.every((r) => r.status === 200 && JSON.parse(r.body).latest === "1.3.0");
    console.log(
      `100 callers of /api/news during a slow fetch: ${slow.asked.version} request(s) for version.json, ` +
        `${slow.asked.ads} for ads.json, all answered with the fetched reply: ${same}, in ${took.toFixed(0)} ms`
    );
  } finally {
    await app.stop();
    h.remove();
    slow.server.close();
  }
}

async function main() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "melvora-channel-bench-"));
  const site = await makerSite(dir);
  const h = makeHome();
  const app = await start(h, { bin: BIN, extraEnv: { MELVORA_SITE_BASE: site.base } });
  try {
    await relayBench(app, site);
    await cachedNews(app);
  } finally {
    await app.stop();
    h.remove();
    await site.stop();
    fs.rmSync(dir, { recursive: true, force: true });
  }
  await crowdDuringFetch();
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
