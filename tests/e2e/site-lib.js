// Shared pieces of the end-to-end tests of the site channel: the real
// maker's site (build/makersite) on a loopback port of its own, with a
// content folder and a board database in a temporary folder, and the test
// build of the program (build/melvora-sitetest), which takes that site's
// address from MELVORA_SITE_BASE.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { ROOT } = require('./lib');
const { session } = require('./screen-lib');
const siteLib = require('../makersite/lib');

const SITE_BIN = process.env.MELVORA_SITE_BIN || path.join(ROOT, 'build', 'melvora-sitetest');

// The maker's site with its sample content copied into `dir` (the test may
// change the files before it starts the program) and every rate limit off,
// since one test makes more boards than a real synagogue ever would.
// stop() and start() again keep the port, the boards and the content.
async function makerSite(dir, { content } = {}) {
  const folder = path.join(dir, 'content');
  fs.cpSync(path.join(ROOT, 'makersite', 'content'), folder, { recursive: true });
  const apps = path.join(folder, 'apps', 'drovane');
  if (content) for (const [name, value] of Object.entries(content)) write(apps, name, value);
  const args = (listen) => [
    '--listen',
    listen,
    '--db',
    `sqlite:${path.join(dir, 'boards.db')}`,
    '--content',
    folder,
    ...['create', 'get', 'put', 'key'].flatMap((k) => ['--limit', `${k}=off`]),
  ];
  let running = null;
  const site = {
    port: 0,
    get base() {
      return `http://127.0.0.1:${this.port}/`;
    },
    // Lines of the site's access log so far ("TIME METHOD PATH STATUS ...").
    log: () => (running ? running.out() : ''),
    // Writes a file of the program's folder and has the site read its
    // content again (SIGHUP); resolves once the site serves the new file.
    async change(name, value) {
      write(apps, name, value);
      running.proc.kill('SIGHUP');
      const want = fs.readFileSync(path.join(apps, name), 'utf8');
      for (let i = 0; i < 100; i++) {
        const r = await siteLib.call(site.port, `/apps/drovane/${name}`);
        if (r.body === want) return;
        await new Promise((res) => setTimeout(res, 50));
      }
      throw new Error(`the site never served the new ${name}`);
    },
    async start() {
      running = await startAt(args, site.port);
      site.port = running.port;
      return site;
    },
    async stop() {
      if (running) await siteLib.stopSite(running);
      running = null;
    },
    boards: () => siteLib.boards(site.port),
  };
  return site.start();
}

function write(dir, name, value) {
  fs.writeFileSync(path.join(dir, name), typeof value === 'string' ? value : JSON.stringify(value));
}

// The site on the port given, or on one of its choosing (0): the last
// --listen counts, so this one stands over the helper's own. A restart asks
// for the first start's port again, since the program keeps the address it
// was started with.
function startAt(args, port) {
  return siteLib.startSite(args(`127.0.0.1:${port}`));
}

// The program (its test build) on the site, with one browser.
function siteSession(site) {
  return session({ bin: SITE_BIN, env: { MELVORA_SITE_BASE: site.base } });
}

module.exports = { makerSite, siteSession, SITE_BIN };
