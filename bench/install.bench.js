// Figures of installing and of the start at sign-in:
// - the start at sign-in (--screen) of the Linux build to the browser's
//   start, with the recording stand-in for the browser: from the spawn to the
//   moment the stand-in runs (its record is named by that moment), and to
//   the first answer on the port;
// - the Windows installer's size, and under wine in a fresh prefix: a first
//   silent install, an install over an installed copy, one over a running
//   copy (stop, replace, start again), a silent uninstall; and the start
//   entry's command (Melvora.exe --screen) to the start of Edge, a recording
//   stand-in in the prefix.
// Run: node bench/install.bench.js   (takes the shared port lock itself;
// BENCH_RUNS sets the number of starts, 10 by default; the Windows part needs
// make installer)
"use strict";
const fs = require("node:fs");
const path = require("node:path");

const { holdPortLock, makeHome, start, call, until, listening, PORT } = require("../tests/e2e/lib");

holdPortLock(__filename);
const { startExe } = require("../tests/e2e/wine-lib");
const inst = require("../tests/e2e/installer-lib");

const RUNS = Number(process.env.BENCH_RUNS || 10);

function stats(values) {
  const v = [...values].sort((a, b) => a - b);
  const median = v[Math.floor(v.length / 2)];
  return `median ${median} ms, min ${v[0]} ms, max ${v.at(-1)} ms (${v.length} runs)`;
}

// The moment a Linux stand-in ran, from its record's name (nanoseconds).
function recordMs(h) {
  const names = fs.readdirSync(h.rec).filter((f) => !f.endsWith(".part"));
  return names.length ? Number(BigInt(names.sort()[0].split("-")[0]) / 1000000n) : null;
}

async function linux() {
  const toBrowser = [];
  const toServing = [];
  for (let i = 0; i < RUNS; i++) {
    const h = makeHome();
    const t0 = Date.now();
    const app = await start(h, { args: ["--screen"], waitReady: false });
    await until(
      async () => (await call(PORT, "/alive").catch(() => null))?.status === 204,
      5000,
      2
    );
    toServing.push(Date.now() - t0);
    await until(() => recordMs(h), 5000, 5);
    toBrowser.push(recordMs(h) - t0);
    await app.stop();
    h.remove();
  }
  console.log(`linux: start at sign-in to the first answer on the port: ${stats(toServing)}`);
  console.log(`linux: start at sign-in to the browser's start: ${stats(toBrowser)}`);
  console.log("  (the window is asked for 150 ms after the port is taken, by design)");
}

async function windows() {
  if (inst.missing.length) {
    console.log(`windows: skipped, not built (make installer): ${inst.missing.join(" ")}`);
    return;
  }
  console.log(`windows: ${path.basename(inst.SETUP)}: ${fs.statSync(inst.SETUP).size} bytes`);
  const place = inst.installPlace();
  let running = null;
  try {
    console.log(`windows: fresh wine prefix: ${place.create()} ms`);
    place.addEdge();
    const fresh = await inst.runWine(place, [inst.SETUP, "/S"]);
    const again = await inst.runWine(place, [inst.SETUP, "/S"]);
    running = await startExe(place, { exe: inst.WIN_EXE });
    const over = await inst.runWine(place, [inst.SETUP, "/S"]);
    await inst.serving();
    const overRunning = over.ms;
    await inst.quitServing();
    running = null;
    console.log(`windows: silent install, first: ${fresh.ms} ms`);
    console.log(`windows: silent install over an installed copy: ${again.ms} ms`);
    console.log(
      `windows: silent install over a running copy (stop, replace, start): ${overRunning} ms`
    );

    const starts = [];
    for (let i = 0; i < RUNS; i++) {
      const seen = place.windows().length;
      const t0 = Date.now();
      running = await startExe(place, { exe: inst.WIN_EXE, args: ["--screen"] });
      await until(() => place.windows().length > seen, 20000, 10);
      starts.push(place.windows()[seen].ms - t0);
      await running.stop();
      running = null;
      await until(async () => !(await listening(PORT)), 10000);
    }
    console.log(`windows: start at sign-in under wine to Edge's start: ${stats(starts)}`);
    console.log("  (wine starts each Windows process in some hundreds of milliseconds)");

    const t0 = Date.now();
    await inst.runWine(place, [path.join(place.dir, "uninstall.exe"), "/S"]);
    await until(() => !fs.existsSync(place.dir), 60000, 10);
    console.log(`windows: silent uninstall: ${Date.now() - t0} ms`);
  } finally {
    await running?.stop();
    place.remove();
  }
}

(async () => {
  await linux();
  await windows();
})().catch((err) => {
  console.error(err);
  process.exit(1);
});
