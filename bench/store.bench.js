// Benchmarks of the stores against the real program, in a temporary home on
// this machine's disk:
// - POST /api/data of a 200 KB board, every save flushed to the disk: later
//   saves of a day, and first saves of a day (with the daily copy and the
//   trimming of 40 copies), over one keep-alive connection;
// - four clients fetching a 25 MiB PDF from "/media/" at once, next to nginx
//   serving the same file in the same run: throughput of each and the ratio,
//   and the growth of the program's resident memory while it streams.
// Run: node bench/store.bench.js   (takes the shared port lock itself)
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const http = require('node:http');
const crypto = require('node:crypto');
const { spawn } = require('node:child_process');

const { holdPortLock, makeHome, start, sleep, PORT } = require('../tests/e2e/lib');

holdPortLock(__filename);
const { fakeClock } = require('../tests/e2e/fakeclock');

const SAVES = Number(process.env.BENCH_SAVES || 500);
const FIRST_SAVES = Number(process.env.BENCH_FIRST_SAVES || 200);
const DOC_BYTES = 200 * 1024;
const PDF_BYTES = 25 * 1024 * 1024;
const FETCH_SECONDS = Number(process.env.BENCH_SECONDS || 5);
const NGINX_PORT = 47991;

// A board of about 200 KB: announcements, pictures and overrides.
function board() {
  const doc = {
    v: 1,
    settings: { shul: 'בית הכנסת' },
    rows: { fri: [], shab: [], week: [] },
    slides: [],
    media: [],
    over: {},
  };
  for (let i = 0; Buffer.byteLength(JSON.stringify(doc)) < DOC_BYTES; i++) {
    doc.slides.push({
      id: `s${i}`,
      k: 'text',
      title: `מודעה ${i}`,
      text: 'טקסט של מודעה לשבת הקרובה '.repeat(4),
      days: '0123456',
    });
    doc.media.push({
      id: `m${i}`,
      file: `${crypto.randomBytes(10).toString('hex')}.jpg`,
      secs: 15,
    });
  }
  return JSON.stringify(doc);
}

const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });
function save(token, body) {
  return new Promise((resolve, reject) => {
    const t0 = process.hrtime.bigint();
    const req = http.request(
      {
        host: '127.0.0.1',
        port: PORT,
        path: '/api/data',
        method: 'POST',
        agent,
        headers: {
          Host: `127.0.0.1:${PORT}`,
          'X-Token': token,
          'Content-Type': 'application/json',
          'Content-Length': Buffer.byteLength(body),
        },
      },
      (res) => {
        res.resume();
        res.on('end', () => {
          if (res.statusCode !== 200) reject(new Error(`status ${res.statusCode}`));
          else resolve(Number(process.hrtime.bigint() - t0) / 1e6);
        });
      },
    );
    req.on('error', reject);
    req.end(body);
  });
}

function figures(label, ms) {
  const s = ms.slice().sort((a, b) => a - b);
  const at = (q) => s[Math.min(s.length - 1, Math.floor(q * s.length))];
  console.log(
    `${label.padEnd(52)} n=${String(s.length).padEnd(4)} p50 ${at(0.5).toFixed(2)} ms  p99 ${at(0.99).toFixed(2)} ms  max ${s[s.length - 1].toFixed(2)} ms`,
  );
}

// What the disk alone takes for the same work: write 200 KB, flush it,
// rename it over the old file, flush the folder.
function diskAlone(dir, doc) {
  const file = path.join(dir, 'probe.json');
  const ms = [];
  for (let i = 0; i < SAVES; i++) {
    const t0 = process.hrtime.bigint();
    const fd = fs.openSync(`${file}.tmp`, 'w', 0o644);
    fs.writeSync(fd, doc);
    fs.fsyncSync(fd);
    fs.closeSync(fd);
    fs.renameSync(`${file}.tmp`, file);
    const dfd = fs.openSync(dir, 'r');
    fs.fsyncSync(dfd);
    fs.closeSync(dfd);
    ms.push(Number(process.hrtime.bigint() - t0) / 1e6);
  }
  return ms;
}

async function saves(h) {
  const clock = fakeClock(h.dir, { at: '2030-01-01 10:00:00' });
  const app = await start(h, { extraEnv: clock.env });
  try {
    const doc = board();
    console.log(`board document: ${Buffer.byteLength(doc)} bytes`);
    for (let i = 0; i < 20; i++) await save(app.token, doc); // warm up
    const later = [];
    for (let i = 0; i < SAVES; i++) later.push(await save(app.token, doc));
    figures('POST /api/data, later saves of a day', later);
    // A new day before every save: each makes its copy and trims to 40.
    const first = [];
    const day = (i) => new Date(Date.UTC(2030, 1, 1 + i)).toISOString().slice(0, 10);
    for (let i = 0; i < FIRST_SAVES; i++) {
      clock.set(`${day(i)} 10:00:00`);
      first.push(await save(app.token, doc));
    }
    figures('POST /api/data, first saves of a day (copy + trim)', first);
    figures('for reference: the disk alone (write, flush, rename)', diskAlone(h.dir, doc));
  } finally {
    agent.destroy();
    await app.stop();
  }
}

const rssKiB = (pid) =>
  Number(/VmRSS:\s+(\d+)/.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);

// wrk with four connections for FETCH_SECONDS; the bytes per second it read.
function fetchRate(url) {
  return new Promise((resolve, reject) => {
    const wrk = spawn('wrk', ['-t4', '-c4', `-d${FETCH_SECONDS}s`, url], {
      stdio: ['ignore', 'pipe', 'inherit'],
    });
    let out = '';
    wrk.stdout.on('data', (d) => {
      out += d;
    });
    wrk.on('exit', (code) => {
      const m = /(\d+) requests in [\d.]+\w+, ([\d.]+)(\w+) read/.exec(out);
      if (code !== 0 || !m) return reject(new Error(`wrk failed: ${out}`));
      const unit = { B: 1, KB: 1024, MB: 1024 ** 2, GB: 1024 ** 3 }[m[3]];
      resolve({ requests: Number(m[1]), bytesPerSec: (Number(m[2]) * unit) / FETCH_SECONDS });
    });
  });
}

async function startNginx(dir, file) {
  const www = path.join(dir, 'www');
  fs.mkdirSync(www);
  fs.mkdirSync(path.join(dir, 'nginx-tmp'));
  fs.copyFileSync(file, path.join(www, path.basename(file)));
  fs.chmodSync(dir, 0o755); // the worker runs as another user
  fs.writeFileSync(
    path.join(dir, 'nginx.conf'),
    `daemon off;
worker_processes 1;
pid ${dir}/nginx.pid;
error_log ${dir}/nginx-error.log;
events { worker_connections 64; }
http {
  access_log off;
  sendfile on;
  client_body_temp_path ${dir}/nginx-tmp;
  server { listen 127.0.0.1:${NGINX_PORT}; root ${www}; }
}
`,
  );
  const proc = spawn('nginx', ['-c', path.join(dir, 'nginx.conf')], { stdio: 'ignore' });
  const exited = new Promise((resolve) => proc.on('exit', resolve));
  // SIGTERM lets the master stop its worker too; SIGKILL would leave the
  // worker holding the port.
  const stop = async () => {
    proc.kill('SIGTERM');
    await exited;
  };
  for (let i = 0; i < 200; i++) {
    if (await fileSize(NGINX_PORT, `/${path.basename(file)}`).catch(() => null)) return stop;
    await sleep(20);
  }
  await stop();
  throw new Error('nginx did not start');
}

// The length of a 200 answer for the path, or an error for anything else.
function fileSize(port, p) {
  return new Promise((resolve, reject) => {
    http
      .get({ host: '127.0.0.1', port, path: p, headers: { Host: `127.0.0.1:${port}` } }, (res) => {
        let n = 0;
        res.on('data', (c) => {
          n += c.length;
        });
        res.on('end', () =>
          res.statusCode === 200
            ? resolve(n)
            : reject(new Error(`status ${res.statusCode} for ${p}`)),
        );
      })
      .on('error', reject);
  });
}

async function media(h) {
  const name = `${crypto.randomBytes(10).toString('hex')}.pdf`;
  const folder = path.join(h.home, '.config', 'Pardelo', 'media');
  fs.mkdirSync(folder, { recursive: true });
  fs.writeFileSync(path.join(folder, name), crypto.randomBytes(PDF_BYTES));
  const app = await start(h);
  const stopNginx = await startNginx(h.dir, path.join(folder, name));
  try {
    if ((await fileSize(PORT, `/media/${name}`)) !== PDF_BYTES)
      throw new Error('the program served a short file');
    await sleep(300);
    const before = rssKiB(app.pid);
    let peak = before;
    const sampler = setInterval(() => {
      peak = Math.max(peak, rssKiB(app.pid));
    }, 20);
    const ours = await fetchRate(`http://127.0.0.1:${PORT}/media/${name}`);
    clearInterval(sampler);
    const theirs = await fetchRate(`http://127.0.0.1:${NGINX_PORT}/${name}`);
    const mib = (r) => (r.bytesPerSec / 1024 ** 2).toFixed(0);
    console.log(
      `GET /media/ 25 MiB PDF, 4 clients: melvora ${mib(ours)} MiB/s (${ours.requests} files), nginx ${mib(theirs)} MiB/s (${theirs.requests} files), ratio ${(ours.bytesPerSec / theirs.bytesPerSec).toFixed(2)}`,
    );
    console.log(
      `melvora RSS while streaming: ${before} KiB before, ${peak} KiB at most, growth ${((peak - before) / 1024).toFixed(1)} MiB`,
    );
  } finally {
    await stopNginx();
    await app.stop();
  }
}

// Each part in a home of its own.
async function inHome(part) {
  const h = makeHome();
  try {
    await part(h);
  } finally {
    h.remove();
  }
}

(async () => {
  await inHome(saves);
  await inHome(media);
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
