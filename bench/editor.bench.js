// Benchmarks of the editor in chromium against the real program, with a full
// board: 34 prayer rows (12 Friday, 12 Shabbat, 10 weekday), 60
// announcements of 400 characters, 40 pictures and 500 portion-name
// overrides. Every figure is taken twice: with the CPU as it is, and slowed
// four times (the browser's CPU throttling) to stand for an old PC.
// - keystroke to paint, typing into an announcement's title, a prayer row's
//   name and a Friday row's fixed time: the browser's own Event Timing
//   duration of each keydown (to the paint after it), and the page's own
//   view (to the end of the next frame) beside it;
// - redraws, layout included: Editor.all() in place, with one list built
//   anew, an announcement moved by its buttons, and, as a stress case of
//   this bench's own, every list built anew;
// - a save with the preview's refresh: from Editor.save(true) to the
//   preview frame's frame that shows the new title;
// - the start, in a new window of the same browser profile (as the program
//   opens the editor) and by a reload: from the navigation to the sections
//   drawn with the cards the window shows, to the frame after that, and to
//   the frame after which no card waits to be built;
// - idle, 30 seconds of the editor untouched with its preview running: the
//   page's main-thread time (the preview's included), the CPU time of
//   chromium's processes and of the program, and the JS heap. With the CPU
//   slowed, the renderer's CPU time counts the throttling's own spinning:
//   the page's task time is the figure to read there.
// Run: node bench/editor.bench.js   (takes the shared port lock itself;
// BENCH_KEYS, BENCH_RUNS and BENCH_IDLE_SECONDS make it shorter; BENCH_PARTS
// picks some of keys,redraws,save,start,idle and BENCH_RATES some of 1,4)
'use strict';
const fs = require('node:fs');
const os = require('node:os');

require('../tests/e2e/lib').holdPortLock(__filename);

const { BASE, session, board } = require('../tests/e2e/screen-lib');

const KEYS = Number(process.env.BENCH_KEYS || 50);
const RUNS = Number(process.env.BENCH_RUNS || 20);
const IDLE_SECONDS = Number(process.env.BENCH_IDLE_SECONDS || 30);
const SLOW = 4;
const PARTS = (process.env.BENCH_PARTS || 'keys,redraws,save,start,idle').split(',');
const RATES = (process.env.BENCH_RATES || `1,${SLOW}`).split(',').map(Number);
const WARM_KEYS = 8;
const KEY_GAP_MS = 120;
const WIDTH = 1600;
const HEIGHT = 1000;

const TEXT_400 = 'ברוכים הבאים לבית הכנסת, נא לשמור על השקט בזמן התפילה ולכבות טלפונים. '
  .repeat(6)
  .slice(0, 400);

function prayerRows(count, weekday) {
  const rows = [];
  for (let i = 0; i < count; i++) {
    const row =
      i % 2 === 0
        ? { n: `תפילה ${i + 1}`, mode: 'fixed', v: `${String(6 + i).padStart(2, '0')}:15` }
        : { n: `תפילה ${i + 1}`, mode: 'rel', z: 'shkia', o: -5 * i };
    if (weekday) row.days = '01234';
    rows.push(row);
  }
  return rows;
}

// The Shabbat dates of 500 weeks from the start of 2020, each with a name.
function overrides() {
  const over = {};
  const day = new Date(Date.UTC(2020, 0, 4));
  for (let i = 0; i < 500; i++) {
    over[day.toISOString().slice(0, 10)] = `שבת ${i + 1}`;
    day.setUTCDate(day.getUTCDate() + 7);
  }
  return over;
}

async function fullBoard(s) {
  const media = [];
  for (let i = 0; i < 40; i++) {
    const png = await s.picture(`${i + 1}`, { width: 160, height: 120 });
    media.push({ file: await s.upload('image/png', png), name: `תמונה ${i + 1}` });
  }
  const slides = [];
  for (let i = 0; i < 60; i++) {
    slides.push({
      k: ['msg', 'mazal', 'shiur', 'thanks'][i % 4],
      title: `מודעה ${i + 1}`,
      text: TEXT_400,
      sub: 'בשעה 20:30 בבית המדרש',
      on: true,
    });
  }
  return board({
    settings: {
      layout: { r: 'pray', c: 'slides', l: 'media' },
      ticker: 'שיעור דף יומי בכל ערב אחרי תפילת ערבית · נא לכבות טלפונים ניידים · '.repeat(3),
    },
    rows: { fri: prayerRows(12, false), shab: prayerRows(12, false), week: prayerRows(10, true) },
    slides,
    media,
    over: overrides(),
  });
}

// Records the page's milliseconds from its navigation to the sections being
// drawn, to the frame painted after that, and to the frame after which no
// card waits to be built (the first draw of a large board builds the cards
// off screen in a task after the first paint). Runs before the page's
// scripts, in the top window only.
function startProbe() {
  if (window !== window.top) return;
  // Calls `done` with the time at the end of the next frame.
  const afterFrame = (done) =>
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => done(performance.now());
      channel.port2.postMessage(0);
    });
  new MutationObserver((changes, observer) => {
    const el = document.getElementById('sections');
    if (!el || el.inert) return;
    observer.disconnect();
    const drawn = performance.now();
    afterFrame((painted) => {
      const state = performance
        .getEntriesByType('resource')
        .find((e) => /\/api\/state$/.test(e.name));
      // The program puts the state into the page; a page without it asks.
      const page = performance.getEntriesByType('navigation')[0];
      const arrived = state ? state.responseEnd : page.responseEnd;
      const start = { drawn, painted, state: arrived };
      const settled = (at) => {
        if (el.hasAttribute('aria-busy')) afterFrame(settled);
        else {
          const rows = document.querySelectorAll('#sections .pr').length;
          const slides = document.querySelectorAll('#slides .sl').length;
          window.__start = { ...start, built: at, rows, slides };
        }
      };
      settled(painted);
    });
  }).observe(document, { subtree: true, attributes: true, attributeFilter: ['inert'] });
}

// A page of `context` with the CPU slowed `rate` times, showing the editor.
async function editorPage(context, rate) {
  const page = await context.newPage();
  page.on('pageerror', (e) => console.error(`  page error: ${e.message}`));
  const cdp = await context.newCDPSession(page);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate });
  await cdp.send('Performance.enable');
  await page.goto(`${BASE}/`);
  await settle(page);
  return { page, cdp };
}

async function openEditor(s, rate) {
  const context = await s.browser.newContext({
    viewport: { width: WIDTH, height: HEIGHT },
    timezoneId: 'Asia/Jerusalem',
    locale: 'he-IL',
  });
  await context.addInitScript(startProbe);
  return { context, rate, ...(await editorPage(context, rate)) };
}

// Waits for the editor to be drawn and its preview to be showing the board.
async function settle(page) {
  await page.waitForFunction(() => window.__start, null, { timeout: 30000 });
  await page.waitForFunction(
    () => {
      const frame = document.getElementById('pv').contentDocument;
      return frame && frame.querySelector('#sMid .s-item');
    },
    null,
    { timeout: 30000 },
  );
  await page.waitForTimeout(1500);
}

// Starts recording the keystrokes' times to paint. The judged figure is the
// browser's own (Event Timing: from the keydown to the paint that follows
// its handling, in steps of 8 ms), which it reports only for keystrokes
// over 16 ms. Beside it, the page's own view: from the keydown to the end
// of the next frame (an animation frame, then a message after it).
function keyProbe() {
  window.__keys = [];
  window.__timed = [];
  if (window.__keyProbe) return;
  window.__keyProbe = true;
  addEventListener(
    'keydown',
    (event) => {
      const t0 = event.timeStamp;
      requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => window.__keys.push(performance.now() - t0);
        channel.port2.postMessage(0);
      });
    },
    true,
  );
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) if (e.name === 'keydown') window.__timed.push(e.duration);
  }).observe({ type: 'event', durationThreshold: 16 });
}

// Types keys into the field at a typist's pace: into a text five letters,
// then five backspaces, so that it never reaches its limit; into a time
// field four digits at a time, the field selected whole before each four,
// and a typist's pause after selecting (without it, the next key would land
// in the frame the bench's own selecting brings, a moment no typist meets).
async function type(page, selector, time, count) {
  const digits = '1830191507452005';
  for (let i = 0; i < count; i++) {
    if (time && i % 4 === 0) {
      await page.$eval(selector, (el) => el.select());
      await page.waitForTimeout(KEY_GAP_MS);
    }
    const key = time ? digits[i % digits.length] : i % 10 < 5 ? 'abcde'[i % 5] : 'Backspace';
    await page.keyboard.press(key);
    await page.waitForTimeout(KEY_GAP_MS);
  }
}

// KEYS keystrokes into the field, after WARM_KEYS that are not counted (the
// first keystrokes in a field also pay for the page's first runs of its
// code).
async function keystrokes(page, selector, time) {
  await page.focus(selector);
  await page.$eval(selector, (el) => el.setSelectionRange(el.value.length, el.value.length));
  await type(page, selector, time, WARM_KEYS);
  await page.evaluate(keyProbe);
  await type(page, selector, time, KEYS);
  await page.waitForFunction((n) => window.__keys.length >= n, KEYS);
  // Event Timing entries come in batches after the paint.
  await page.waitForTimeout(500);
  const out = await page.evaluate(() => ({ frame: window.__keys, timed: window.__timed }));
  // A keystroke the browser did not report took 16 ms or less: it counts as 16.
  while (out.timed.length < KEYS) out.timed.push(16);
  // Leave the field and let its store and the preview's refresh pass.
  await page.$eval(selector, (el) => el.blur());
  await page.waitForTimeout(1000);
  return out;
}

// Redraws, RUNS times each, layout included, the page idle for a moment
// between: Editor.all() with nothing to rebuild; with one row's mode
// toggled, so that its list is built anew; with every row's mode toggled and
// every announcement given a new id, so that every list is built anew (as at
// the start); and an announcement moved up and back down by its buttons.
function redraws(page) {
  return page.evaluate(async (n) => {
    const D = Editor.doc();
    const flip = (r) => {
      r.mode = r.mode === 'rel' ? 'fixed' : 'rel';
    };
    const timed = async (change, draw = Editor.all) => {
      const out = [];
      for (let i = 0; i < n * 2; i++) {
        const ready = change(i);
        const t = performance.now();
        draw(ready);
        void document.body.offsetHeight;
        out.push(performance.now() - t);
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
      return out;
    };
    const button = (i) =>
      document.querySelector(
        `#slides .sl[data-i="${30 - (i % 2)}"] ${i % 2 ? '[data-down]' : '[data-up]'}`,
      );
    return {
      inPlace: await timed(() => {}),
      oneList: await timed(() => flip(D.rows.shab[3])),
      every: await timed(() => {
        ['fri', 'shab', 'week'].forEach((k) => D.rows[k].forEach(flip));
        D.slides = D.slides.map((x) => Core.slide({ ...x, id: '' }));
      }),
      moved: await timed(button, (btn) => btn.click()),
    };
  }, RUNS);
}

// An announcement's title changed as typed, then Editor.save(true): the time
// until the store answered, and until the preview frame's next frame shows
// the new title.
function saveTrips(page) {
  return page.evaluate(async (n) => {
    const frame = document.getElementById('pv').contentWindow;
    const field = document.querySelector('#slides .sl[data-i="0"] [data-f="title"]');
    const old = field.value;
    const shown = (text) =>
      Array.from(frame.document.querySelectorAll('#sMid .s-title')).some(
        (e) => e.textContent === text,
      );
    const frameTick = () => new Promise((resolve) => frame.requestAnimationFrame(resolve));
    const out = { stored: [], shown: [] };
    for (let i = 0; i <= n; i++) {
      const text = i === n ? old : `${old} ${i}`;
      field.value = text;
      field.dispatchEvent(new Event('input', { bubbles: true }));
      const t0 = performance.now();
      const stored = Editor.save(true).then(() => performance.now() - t0);
      while (!shown(text)) {
        if (performance.now() - t0 > 10000) throw new Error('the preview never showed the save');
        await frameTick();
      }
      const took = performance.now() - t0;
      if (i < n) {
        out.shown.push(took);
        out.stored.push(await stored);
      }
      await new Promise((resolve) => setTimeout(resolve, 300));
    }
    return out;
  }, RUNS);
}

// Starts the editor RUNS times, each in a new window of the same browser
// profile as the program does (`fresh`), or by reloading the page; the
// figures are the page's own, from its navigation. A reload also takes the
// old page down in that time.
async function starts(o, fresh) {
  const out = { state: [], drawn: [], painted: [], built: [], rows: 0, slides: 0 };
  for (let i = 0; i < RUNS; i++) {
    if (fresh) {
      await o.page.close();
      Object.assign(o, await editorPage(o.context, o.rate));
    } else {
      await o.page.reload();
      await settle(o.page);
    }
    const probe = await o.page.evaluate(() => window.__start);
    for (const k of ['state', 'drawn', 'painted', 'built']) out[k].push(probe[k]);
    out.rows = probe.rows;
    out.slides = probe.slides;
  }
  return out;
}

async function metrics(cdp) {
  const { metrics: list } = await cdp.send('Performance.getMetrics');
  const m = {};
  for (const x of list) m[x.name] = x.value;
  return m;
}

async function heap(cdp) {
  await cdp.send('HeapProfiler.collectGarbage');
  await cdp.send('HeapProfiler.collectGarbage');
  const m = await metrics(cdp);
  return { used: m.JSHeapUsedSize, nodes: m.Nodes };
}

// CPU seconds of chromium's browser, renderer and GPU processes.
async function chromiumCpu(browserCdp) {
  const { processInfo } = await browserCdp.send('SystemInfo.getProcessInfo');
  const by = {};
  for (const p of processInfo) by[p.type] = (by[p.type] || 0) + p.cpuTime;
  return { browser: by.browser || 0, renderer: by.renderer || 0, GPU: by.GPU || 0 };
}

// CPU seconds of the program (user and system), from /proc.
function programCpu(pid) {
  const fields = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return (Number(fields[11]) + Number(fields[12])) / 100;
}

// IDLE_SECONDS of an untouched editor, the focus nowhere, the preview running.
async function idle(s, page, cdp, browserCdp) {
  await page.evaluate(() => document.activeElement && document.activeElement.blur());
  await page.waitForTimeout(2000);
  const h0 = await heap(cdp);
  const m0 = await metrics(cdp);
  const c0 = await chromiumCpu(browserCdp);
  const p0 = programCpu(s.app.pid);
  await page.waitForTimeout(IDLE_SECONDS * 1000);
  const m1 = await metrics(cdp);
  const c1 = await chromiumCpu(browserCdp);
  const p1 = programCpu(s.app.pid);
  const h1 = await heap(cdp);
  const cpu = {};
  for (const type of Object.keys(c1)) cpu[type] = (c1[type] - (c0[type] || 0)) * 1000;
  return {
    task: (m1.TaskDuration - m0.TaskDuration) * 1000,
    script: (m1.ScriptDuration - m0.ScriptDuration) * 1000,
    layout: (m1.LayoutDuration - m0.LayoutDuration) * 1000,
    cpu,
    program: (p1 - p0) * 1000,
    heap: [h0, h1],
  };
}

// --- printing ---

function rank(sorted, q) {
  return sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)];
}

const ms = (x) => `${x.toFixed(1).padStart(7)} ms`;

// Median, p95 and slowest of the values; the p95 is held against the aim.
function line(label, values, aim) {
  const st = stats(values);
  const verdict = aim === undefined ? '' : st.p95 <= aim ? '  meets' : '  MISSES';
  const aimText = aim === undefined ? '' : `   aim p95 <= ${aim} ms`;
  console.log(
    `  ${label.padEnd(40)} median ${ms(st.median)}  p95 ${ms(st.p95)}  max ${ms(st.max)}${aimText}${verdict}`,
  );
}

function stats(values) {
  const sorted = values.slice().sort((a, b) => a - b);
  return { median: rank(sorted, 0.5), p95: rank(sorted, 0.95), max: sorted[sorted.length - 1] };
}

const FIELDS = [
  ['announcement title', '#slides .sl[data-i="30"] [data-f="title"]', false],
  ['prayer row name', '#r_shab .pr[data-i="4"] [data-f="n"]', false],
  ['Friday fixed time', '#r_fri .pr[data-i="0"] input.tm', true],
];

async function printKeystrokes(page, aim) {
  for (const [label, selector, time] of FIELDS) {
    const k = await keystrokes(page, selector, time);
    line(`keystroke to paint, ${label}`, k.timed, aim);
    const f = stats(k.frame);
    console.log(
      `  ${''.padEnd(40)} (to the next frame's end: median ${ms(f.median)}, p95 ${ms(f.p95)})`,
    );
  }
}

function printIdle(i) {
  const per = (x) => `${(x / IDLE_SECONDS).toFixed(1)} ms/s`;
  const cpu = Object.keys(i.cpu).map((type) => `${type} ${per(i.cpu[type])}`);
  const [h0, h1] = i.heap;
  const mb = (h) => (h.used / 1048576).toFixed(2);
  console.log(`  idle ${IDLE_SECONDS} s, per second of it:`);
  console.log(`    page tasks ${per(i.task)} (script ${per(i.script)}, layout ${per(i.layout)})`);
  console.log(`    CPU of chromium: ${cpu.join(', ')}; of the program: ${per(i.program)}`);
  console.log(`    JS heap ${mb(h0)} MB -> ${mb(h1)} MB, DOM nodes ${h0.nodes} -> ${h1.nodes}`);
}

// The aims: keystrokes at either speed, everything else with the CPU as it
// is; with the CPU slowed those figures are shown without an aim.
async function measure(s, rate, browserCdp) {
  console.log(rate === 1 ? '\nCPU as it is' : `\nCPU slowed ${rate}x`);
  const aim = (ms) => (rate === 1 ? ms : undefined);
  const o = await openEditor(s, rate);
  try {
    if (PARTS.includes('keys')) await printKeystrokes(o.page, rate === 1 ? 33 : 100);
    if (PARTS.includes('redraws')) {
      const r = await redraws(o.page);
      line('Editor.all(), in place', r.inPlace, aim(25));
      line('Editor.all(), one list rebuilt', r.oneList, aim(25));
      line('an announcement moved (▲, ▼)', r.moved, aim(25));
      line('Editor.all(), every list rebuilt (stress)', r.every);
    }
    if (PARTS.includes('save')) {
      const t = await saveTrips(o.page);
      line('save(true) until stored', t.stored);
      line('save(true) until the preview shows it', t.shown, aim(100));
    }
    if (PARTS.includes('start')) {
      for (const fresh of [true, false]) {
        const st = await starts(o, fresh);
        const how = fresh ? 'in a new window' : 'by a reload';
        console.log(`  the start ${how} drew ${st.rows} rows and ${st.slides} announcements`);
        line('start: the board arrived', st.state);
        line('start: sections drawn', st.drawn, aim(300));
        line('start: sections painted', st.painted, aim(300));
        line('start: every card built', st.built);
      }
    }
    if (PARTS.includes('idle')) printIdle(await idle(s, o.page, o.cdp, browserCdp));
  } finally {
    await o.context.close();
  }
}

async function main() {
  const s = await session();
  // The program ends when no window has been heard from for a while, and a
  // slowed page can be busy for long: the bench keeps it alive itself.
  const beat = setInterval(() => s.app.api('/alive').catch(() => {}), 5000);
  try {
    await s.app.api('/api/accept', { method: 'POST', body: '{}' });
    await s.save(await fullBoard(s));
    const browserCdp = await s.browser.newBrowserCDPSession();
    console.log(
      `chromium ${s.browser.version()}, editor ${WIDTH}x${HEIGHT}; board: 34 rows, 60 announcements of 400 characters, 40 pictures, 500 overrides`,
    );
    console.log(
      `${KEYS} keystrokes ${KEY_GAP_MS} ms apart per field (after ${WARM_KEYS}), ${RUNS * 2} redraws, ${RUNS} saves and starts; ` +
        `load average ${os.loadavg()[0].toFixed(2)} on ${os.cpus().length} CPUs`,
    );
    for (const rate of RATES) await measure(s, rate, browserCdp);
    console.log(
      `\nload average at the end ${os.loadavg()[0].toFixed(2)} on ${os.cpus().length} CPUs`,
    );
  } finally {
    clearInterval(beat);
    await s.close();
  }
}

main().catch((e) => {
  console.error(`editor bench: ${e.stack || e.message}`);
  process.exitCode = 1;
});
