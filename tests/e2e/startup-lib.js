// A stand-in for another program on the fixed port, shared by the start-up
// tests: one of ours in another version, or a foreign one.
'use strict';
const http = require('node:http');
const { PORT } = require('./lib');

// A stand-in that holds the fixed port and answers GET / with the given page;
// it records every /api/quit with its token and, like a copy of ours, ends
// 300 ms after answering one.
function holder(page, { quits = true } = {}) {
  const seen = [];
  const server = http.createServer((req, res) => {
    let body = '';
    req.on('data', (d) => {
      body += d;
    });
    req.on('end', () => {
      seen.push({ method: req.method, url: req.url, token: req.headers['x-token'], body });
      if (req.url === '/api/quit' && quits) {
        res.end('{"ok":true}\n');
        setTimeout(() => server.close(), 300);
        server.closeAllConnections?.();
        return;
      }
      res.setHeader('Content-Type', 'text/html');
      res.end(page);
    });
  });
  return new Promise((resolve) =>
    server.listen(PORT, '127.0.0.1', () =>
      resolve({
        seen,
        server,
        quitCalls: () => seen.filter((s) => s.url === '/api/quit'),
        close: () =>
          new Promise((r) => {
            server.closeAllConnections?.();
            server.close(() => r());
            if (!server.listening) r();
          }),
      }),
    ),
  );
}

const ours = (version, token) =>
  `<!doctype html><html data-app="Pardelo"${version === null ? '' : ` data-version="${version}"`}><script>${token === null ? '' : `var TOKEN = "${token}";`}</script></html>`;

module.exports = { holder, ours };
