// A new request's latency while 100 idle keep-alive connections and 50
// clients that send their headers slowly hold connections open.
'use strict';
const net = require('node:net');
const http = require('node:http');

const port = Number(process.argv[2] || 47893);
const token = process.argv[3] || '';
const host = `127.0.0.1:${port}`;
const socks = [];

function open(first) {
  return new Promise((resolve) => {
    const s = net.connect(port, '127.0.0.1', () => {
      s.write(first);
      resolve(s);
    });
    s.on('error', () => {});
    s.on('data', () => {});
    socks.push(s);
  });
}

function once() {
  return new Promise((resolve, reject) => {
    const t0 = process.hrtime.bigint();
    const req = http.get(
      {
        host: '127.0.0.1',
        port,
        path: '/api/ping',
        agent: false,
        headers: { Host: host, 'X-Token': token },
      },
      (res) => {
        res.resume();
        res.on('end', () => resolve(Number(process.hrtime.bigint() - t0) / 1e6));
      },
    );
    req.on('error', reject);
  });
}

(async () => {
  for (let i = 0; i < 100; i++) await open(`GET /alive HTTP/1.1\r\nHost: ${host}\r\n\r\n`);
  const slow = [];
  for (let i = 0; i < 50; i++) slow.push(await open('GET /alive HTTP/1.1\r\nHo'));
  const drip = setInterval(() => {
    for (const s of slow) s.write('o');
  }, 500);
  await new Promise((r) => setTimeout(r, 500));
  const times = [];
  for (let i = 0; i < 200; i++) times.push(await once());
  clearInterval(drip);
  times.sort((a, b) => a - b);
  const q = (p) => times[Math.min(times.length - 1, Math.floor(p * times.length))].toFixed(2);
  console.log(
    `new request with 100 idle + 50 slow clients: p50 ${q(0.5)} ms, p99 ${q(0.99)} ms, max ${q(1)} ms`,
  );
  for (const s of socks) s.destroy();
})();
