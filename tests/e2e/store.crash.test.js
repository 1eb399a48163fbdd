// Crash safety of the board store: the program is killed (SIGKILL) at random
// moments during a stream of saves, a few hundred times, and after every kill
// data.json must parse and be a board that was sent, no older than the last
// save the program acknowledged. The daily copy must be whole too.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const crypto = require('node:crypto');
const { makeHome, start } = require('./lib');

const KILLS = 300;
const STREAM_MS = 30; // kills land within this long after the stream starts

const hash = (text) => crypto.createHash('sha1').update(text).digest('hex');

test(`the board survives ${KILLS} kills during saves`, { timeout: 240000 }, async (t) => {
  const h = makeHome();
  const dataPath = path.join(h.home, '.config', 'Pardelo', 'data.json');
  const backups = path.join(h.home, '.config', 'Pardelo', 'backups');
  const sent = new Set(); // hashes of every board ever sent
  let acked = null; // the last board the program acknowledged
  let inFlight = null; // the board sent but not (yet) acknowledged
  let seq = 0;
  let killedMidSave = 0;
  let killedMidWrite = 0; // a temporary file was left: the kill fell inside the write
  let newerThanAck = 0; // the board in flight had reached the disk
  try {
    for (let round = 0; round < KILLS; round++) {
      const app = await start(h);
      const killAt = Math.random() * STREAM_MS;
      const killer = new Promise((resolve) =>
        setTimeout(() => {
          if (inFlight !== null) killedMidSave++;
          process.kill(app.pid, 'SIGKILL');
          resolve();
        }, killAt),
      );
      for (;;) {
        // Sizes from a few bytes to 250 KB, so that kills fall inside writes.
        const doc = JSON.stringify({
          seq: seq++,
          pad: 'x'.repeat(Math.floor(Math.random() ** 2 * 250000)),
        });
        sent.add(hash(doc));
        inFlight = doc;
        let r;
        try {
          r = await app.api('/api/data', { method: 'POST', body: doc });
        } catch {
          break; // the kill cut the connection
        }
        assert.equal(r.status, 200);
        acked = doc;
        inFlight = null;
      }
      await killer;
      await app.exited;

      // No file at all only while nothing was ever acknowledged.
      const onDisk = fs.existsSync(dataPath) ? fs.readFileSync(dataPath, 'utf8') : null;
      if (onDisk !== null) JSON.parse(onDisk);
      assert.ok(
        onDisk === acked || onDisk === inFlight,
        `round ${round}: data.json is neither the last acknowledged board nor the one in flight`,
      );
      if (onDisk !== acked) newerThanAck++;
      if (fs.existsSync(`${dataPath}.tmp`)) killedMidWrite++;
      acked = onDisk; // what the next round starts from
      inFlight = null;
      const copies = fs.existsSync(backups) ? fs.readdirSync(backups) : [];
      for (const f of copies.filter((n) => n.endsWith('.json'))) {
        const copy = fs.readFileSync(path.join(backups, f), 'utf8');
        assert.ok(sent.has(hash(copy)), `round ${round}: ${f} is not a board that was sent`);
      }
    }
  } finally {
    h.remove();
  }
  t.diagnostic(
    `kills during a save ${killedMidSave}, inside a file write ${killedMidWrite}, after the rename but before the answer ${newerThanAck}`,
  );
  // The test is only worth something when many kills hit a save in progress.
  assert.ok(killedMidSave > KILLS / 2, `only ${killedMidSave} kills fell during a save`);
  assert.ok(killedMidWrite > 0, 'no kill fell inside a file write');
});
