// Benchmarks of the screen display in chromium against the real program, at
// 1920 x 1080 with a full board (running line, rotating announcements and
// pictures):
// - main-thread task time and script time over 60 seconds of a running
//   screen (the browser's performance metrics), next to a page that shows
//   only a ticking clock, in the same run;
// - the JS heap after a simulated day of ticks, reloads and rotations (the
//   page's clock driven by the bench), next to the heap after its first hour;
// - the time of one full redraw, layout included.
// Run: node bench/screen.bench.js   (takes the shared port lock itself;
// BENCH_SECONDS shortens the 60 seconds, BENCH_HOURS the simulated day)
'use strict';

require('../tests/e2e/lib').holdPortLock(__filename);

const { session, board } = require('../tests/e2e/screen-lib');

const SECONDS = Number(process.env.BENCH_SECONDS || 60);
const HOURS = Number(process.env.BENCH_HOURS || 24);
const REDRAWS = 100;

// A ticking clock and nothing else: the floor any clock page pays.
const CLOCK_PAGE = `<!doctype html><html dir="rtl"><body style="margin:0;background:#0b1d49;color:#fff">
<div id="c" style="font:bold 9.5vh sans-serif;text-align:center;padding-top:40vh"></div>
<script>
var f = new Intl.DateTimeFormat("en-GB", { timeZone: "Asia/Jerusalem", hourCycle: "h23", hour: "2-digit", minute: "2-digit", second: "2-digit" });
function tick() { document.getElementById("c").textContent = f.format(new Date()); }
tick(); setInterval(tick, 1000);
</script></body></html>`;

async function fullBoard(s) {
  const one = await s.upload('image/png', await s.picture('תמונה 1'));
  const two = await s.upload('image/png', await s.picture('תמונה 2', { from: '#6b1530' }));
  const slides = [];
  for (let i = 0; i < 8; i++) {
    slides.push({
      k: ['msg', 'mazal', 'shiur', 'thanks'][i % 4],
      title: `מודעה ${i + 1}`,
      text: 'טקסט של מודעה לדוגמה, '.repeat(6),
      sub: 'שורה קטנה',
    });
  }
  return board({
    settings: {
      layout: { r: 'pray', c: 'slides', l: 'media' },
      secs: 5,
      mediaSecs: 3,
      ticker: 'שיעור דף יומי בכל ערב אחרי תפילת ערבית · נא לכבות טלפונים ניידים · '.repeat(3),
    },
    slides,
    media: [{ file: one }, { file: two, secs: 4 }],
  });
}

async function metrics(cdp) {
  const { metrics: list } = await cdp.send('Performance.getMetrics');
  const m = {};
  for (const x of list) m[x.name] = x.value;
  return m;
}

// Task and script seconds spent over SECONDS of real time.
async function overMinute(page, cdp) {
  await cdp.send('Performance.enable');
  await page.waitForTimeout(2000);
  const a = await metrics(cdp);
  await page.waitForTimeout(SECONDS * 1000);
  const b = await metrics(cdp);
  return {
    task: (b.TaskDuration - a.TaskDuration) * 1000,
    script: (b.ScriptDuration - a.ScriptDuration) * 1000,
  };
}

async function heap(cdp) {
  await cdp.send('HeapProfiler.collectGarbage');
  await cdp.send('HeapProfiler.collectGarbage');
  const m = await metrics(cdp);
  return { used: m.JSHeapUsedSize, nodes: m.Nodes };
}

const ms = (x) => `${x.toFixed(1).padStart(8)} ms`;

async function main() {
  const s = await session();
  try {
    await s.save(await fullBoard(s));

    // 1. Sixty seconds of the screen, then of the clock page.
    let o = await s.open({ width: 1920, height: 1080 });
    let cdp = await o.context.newCDPSession(o.page);
    const screen = await overMinute(o.page, cdp);
    await o.context.close();
    // The clock page is none of the program's windows, so the bench sends
    // the heartbeat meanwhile: the program ends after 45 seconds without one.
    const beat = setInterval(() => s.app.api('/alive').catch(() => {}), 5000);
    const ctx = await s.browser.newContext({ viewport: { width: 1920, height: 1080 } });
    const clockPage = await ctx.newPage();
    await clockPage.setContent(CLOCK_PAGE);
    cdp = await ctx.newCDPSession(clockPage);
    const clock = await overMinute(clockPage, cdp);
    await ctx.close();
    clearInterval(beat);
    console.log(`chromium ${s.browser.version()}, 1920x1080, ${SECONDS} s of real time`);
    console.log(`  screen      task ${ms(screen.task)}  script ${ms(screen.script)}`);
    console.log(`  clock only  task ${ms(clock.task)}  script ${ms(clock.script)}`);
    console.log(
      `  ratio       task ${(screen.task / clock.task).toFixed(2).padStart(8)} x   script ${(screen.script / clock.script).toFixed(2).padStart(8)} x`,
    );

    // 2. A simulated day on the page's own clock, moved a second at a time:
    // each step runs the tick, one animation frame of the running line, and
    // the reloads, rotations and redraws that fall due.
    o = await s.open({ at: '2025-06-18T00:00:00+03:00', width: 1920, height: 1080 });
    cdp = await o.context.newCDPSession(o.page);
    await cdp.send('Performance.enable');
    const t0 = Date.now();
    const total = Math.round(HOURS * 3600);
    const warm = Math.min(3600, Math.round(total / 4));
    let first = null;
    for (let sec = 1; sec <= total; sec++) {
      await o.page.clock.fastForward(1000);
      if (sec === warm) first = await heap(cdp);
    }
    const last = await heap(cdp);
    console.log(
      `  simulated day (${HOURS} h in ${((Date.now() - t0) / 1000).toFixed(0)} s): JS heap after ${warm / 60} min ${(first.used / 1048576).toFixed(2)} MB, ` +
        `after ${HOURS} h ${(last.used / 1048576).toFixed(2)} MB, growth ${((last.used - first.used) / 1024).toFixed(0)} KB; ` +
        `DOM nodes ${first.nodes} -> ${last.nodes}`,
    );
    await o.context.close();

    // 3. One full redraw, layout included.
    o = await s.open({ width: 1920, height: 1080 });
    const times = await o.page.evaluate((n) => {
      const out = [];
      for (let i = 0; i < n; i++) {
        const t = performance.now();
        Screen.refresh();
        void document.body.offsetHeight;
        out.push(performance.now() - t);
      }
      return out.sort((a, b) => a - b);
    }, REDRAWS);
    console.log(
      `  full redraw (${REDRAWS} runs): median ${ms(times[REDRAWS >> 1])}, slowest ${ms(times[REDRAWS - 1])}`,
    );
    await o.context.close();
  } finally {
    await s.close();
  }
}

main().catch((e) => {
  console.error(`screen bench: ${e.stack || e.message}`);
  process.exitCode = 1;
});
