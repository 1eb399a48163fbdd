// The watchdog ends the program once no request has passed the host guard
// for more than 45 seconds.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { makeHome, start, call, exitsWithin, sleep, PORT } = require('./lib');

test(
  'silence ends the process 45 to 50 s after the last request that passed the host guard',
  { timeout: 120000 },
  async () => {
    const h = makeHome();
    const app = await start(h);
    const started = Date.now();
    let foreign = true;
    // Requests with a foreign host all along: they must not count as signs of life.
    const pester = (async () => {
      while (foreign) {
        await call(PORT, '/alive', { host: 'localhost:47893' }).catch(() => {});
        await sleep(2000);
      }
    })();
    try {
      await sleep(20000 - (Date.now() - started));
      // The right host with a wrong token passed the host guard: it counts.
      const r = await call(PORT, '/api/ping', { headers: { 'X-Token': 'wrong' } });
      assert.equal(r.status, 403);
      const last = Date.now();
      assert.equal(
        await exitsWithin(app, 44000),
        null,
        'still running 44 s after the last sign of life',
      );
      const exit = await exitsWithin(app, 12000);
      const after = (Date.now() - last) / 1000;
      assert.deepEqual(exit, { code: 0, signal: null });
      assert.ok(
        after > 45 && after <= 50.5,
        `ended ${after.toFixed(1)} s after the last sign of life`,
      );
    } finally {
      foreign = false;
      await pester;
      await app.stop();
      h.remove();
    }
  },
);
