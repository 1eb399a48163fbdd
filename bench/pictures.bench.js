// Benchmarks of the editor's pictures and pages in chromium against the real
// program, with photos and a PDF made at bench time:
// - a 12-megapixel photo (a 4000 x 3000 JPEG of a drawn landscape with grain,
//   about 4 MB, the weight of a phone camera's picture) through
//   EdUpload.readFile: its time, in the page, from the call to the data
//   address in hand, with the CPU as it is and slowed four times (the
//   browser's CPU throttling, an old PC; it slows the page's main thread,
//   not the threads the browser decodes pictures on); and the renderer's
//   resident memory
//   (VmRSS of its process, after two garbage collections and two seconds)
//   against the same figure before the first read, with the peak sampled
//   during the reads;
// - ten such photos chosen at once in the pictures' file chooser: from the
//   chooser's change event to the ten entries drawn in the list with the
//   batch's message up, and per photo (the time from one stored photo to the
//   next, split into reading in the page and the trip to the program, from
//   the page's resource timings);
// - a PDF of exactly 25,000,000 bytes (the editor's limit; photo pages and
//   a filler stream) chosen the same way: the program's resident memory,
//   sampled every few milliseconds during the upload and its peak (VmHWM,
//   reset before each upload), over its resident memory before, held against
//   twice the request body; the time end to end, and the renderer's peak.
// Run: node bench/pictures.bench.js   (takes the shared port lock itself;
// BENCH_RUNS, BENCH_SLOW_RUNS, BENCH_BATCHES and BENCH_PDF_RUNS make it
// shorter, BENCH_PARTS=read,batch,pdf picks the parts)
"use strict";
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const crypto = require("node:crypto");

require("../tests/e2e/lib").holdPortLock(__filename);

const { session, board } = require("../tests/e2e/screen-lib");
const { pixels, kindOf } = require("../tests/e2e/pictures");

const RUNS = Number(process.env.BENCH_RUNS || 15);
const SLOW_RUNS = Number(process.env.BENCH_SLOW_RUNS || 8);
const BATCHES = Number(process.env.BENCH_BATCHES || 3);
const PDF_RUNS = Number(process.env.BENCH_PDF_RUNS || 3);
const PARTS = (process.env.BENCH_PARTS || "read,batch,pdf").split(",");
const SLOW = 4;
const PHOTOS = 10;
const PDF_BYTES = 25000000;
const WITH_MEDIA = { r: "pray", c: "slides", l: "media" };

const AIM_READ_MS = 800;
const AIM_READ_SLOW_MS = 2500;
const AIM_RENDERER_MB = 20;
const AIM_PROGRAM_TIMES_BODY = 2;

// --- photos and a PDF, made at bench time ---

// A 4000 x 3000 JPEG of a landscape drawn on a canvas: sky, sun, clouds,
// hills, foliage and grass, a sign, and grain on every pixel, so that it
// weighs what a camera's photo does. `seed` makes each photo different.
async function photo(browser, seed) {
  const page = await browser.newPage();
  try {
    const url = await page.evaluate(async (seed) => {
      let x = seed * 2654435761 || 1;
      const rnd = () => {
        x ^= x << 13;
        x ^= x >>> 17;
        x ^= x << 5;
        return (x >>> 0) / 4294967296;
      };
      const W = 4000;
      const H = 3000;
      const c = document.createElement("canvas");
      c.width = W;
      c.height = H;
      const g = c.getContext("2d");
      const sky = g.createLinearGradient(0, 0, 0, H * 0.6);
      sky.addColorStop(0, `hsl(${200 + rnd() * 20}, 60%, 45%)`);
      sky.addColorStop(1, `hsl(${30 + rnd() * 20}, 70%, 80%)`);
      g.fillStyle = sky;
      g.fillRect(0, 0, W, H);
      const sun = g.createRadialGradient(W * rnd(), H * 0.2, 10, W * 0.5, H * 0.2, 900);
      sun.addColorStop(0, "rgba(255,250,220,0.9)");
      sun.addColorStop(1, "rgba(255,250,220,0)");
      g.fillStyle = sun;
      g.fillRect(0, 0, W, H);
      const blob = (cx, cy, rx, ry, turn) => {
        g.beginPath();
        g.ellipse(cx, cy, rx, ry, turn, 0, 2 * Math.PI);
        g.fill();
      };
      for (let i = 0; i < 300; i++) {
        g.fillStyle = `rgba(255,255,255,${0.05 + rnd() * 0.15})`;
        blob(W * rnd(), H * 0.35 * rnd(), 60 + rnd() * 300, 20 + rnd() * 80, 0);
      }
      for (let layer = 0; layer < 6; layer++) {
        const base = H * (0.45 + layer * 0.09);
        const [f1, f2, phase] = [rnd() * 0.004, rnd() * 0.02, rnd() * 9];
        g.fillStyle = `hsl(${90 + rnd() * 50}, ${30 + rnd() * 30}%, ${40 - layer * 5}%)`;
        g.beginPath();
        g.moveTo(0, H);
        for (let px = 0; px <= W; px += 8)
          g.lineTo(px, base + Math.sin(px * f1 + phase) * 120 + Math.sin(px * f2) * 25 + rnd() * 6);
        g.lineTo(W, H);
        g.fill();
      }
      for (let i = 0; i < 6000; i++) {
        const y = H * (0.5 + 0.5 * rnd());
        const r = ((4 + rnd() * 40) * y) / H;
        const hue = rnd() < 0.9 ? 60 + rnd() * 80 : rnd() * 360;
        g.fillStyle = `hsla(${hue}, ${40 + rnd() * 50}%, ${15 + rnd() * 50}%, ${0.4 + rnd() * 0.6})`;
        blob(W * rnd(), y, r, r * (0.4 + rnd()), rnd() * 3);
      }
      for (let i = 0; i < 3000; i++) {
        const px = W * rnd();
        const py = H * (0.7 + 0.3 * rnd());
        g.strokeStyle = `hsla(${80 + rnd() * 40}, 50%, ${20 + rnd() * 40}%, 0.8)`;
        g.lineWidth = 1 + rnd() * 3;
        g.beginPath();
        g.moveTo(px, py);
        g.quadraticCurveTo(px + rnd() * 20 - 10, py - 30, px + rnd() * 40 - 20, py - 100 * rnd());
        g.stroke();
      }
      g.font = "bold 160px sans-serif";
      g.fillStyle = "rgba(255,255,255,0.85)";
      g.direction = "rtl";
      g.fillText(`בית הכנסת ${seed}`, W * 0.7, H * 0.15);
      const d = g.getImageData(0, 0, W, H);
      for (let i = 0; i < d.data.length; i += 4) {
        const grain = (rnd() - 0.5) * 16;
        d.data[i] += grain;
        d.data[i + 1] += grain;
        d.data[i + 2] += grain;
      }
      g.putImageData(d, 0, 0);
      const jpeg = await new Promise((r) => c.toBlob(r, "image/jpeg", 0.92));
      return new Promise((r) => {
        const f = new FileReader();
        f.onload = () => r(f.result);
        f.readAsDataURL(jpeg);
      });
    }, seed);
    return Buffer.from(url.slice(url.indexOf(",") + 1), "base64");
  } finally {
    await page.close();
  }
}

// A PDF of exactly `size` bytes: one landscape A4 page for each photo (the
// JPEG embedded as it is) while they fit, and a stream that no page uses to
// make up the rest.
function pdfOf(photos, size) {
  const parts = [];
  const offsets = [];
  let length = 0;
  const add = (...chunks) => {
    for (const c of chunks) {
      const b = Buffer.isBuffer(c) ? c : Buffer.from(c, "latin1");
      parts.push(b);
      length += b.length;
    }
  };
  const object = (n, ...chunks) => {
    offsets[n] = length;
    add(`${n} 0 obj\n`, ...chunks, "\nendobj\n");
  };
  const room = size - 4096;
  const pages = [];
  let used = 0;
  for (const jpeg of photos) {
    if (used + jpeg.length > room) break;
    pages.push(jpeg);
    used += jpeg.length;
  }
  // Objects: 1 catalog, 2 page tree, then per page: page, content, picture;
  // last the filler.
  const pageRefs = pages.map((_, i) => `${3 + i * 3} 0 R`).join(" ");
  const filler = 3 + pages.length * 3;
  add("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n");
  object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  object(2, `<< /Type /Pages /Kids [${pageRefs}] /Count ${pages.length} >>`);
  pages.forEach((jpeg, i) => {
    const n = 3 + i * 3;
    const draw = "q 842 0 0 631.5 0 0 cm /P Do Q";
    object(
      n,
      `<< /Type /Page /Parent 2 0 R /MediaBox [0 0 842 595] /Resources << /XObject << /P ${n + 2} 0 R >> >> /Contents ${n + 1} 0 R >>`
    );
    object(n + 1, `<< /Length ${draw.length} >>\nstream\n${draw}\nendstream`);
    object(
      n + 2,
      `<< /Type /XObject /Subtype /Image /Width 4000 /Height 3000 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode /Length ${jpeg.length} >>\nstream\n`,
      jpeg,
      "\nendstream"
    );
  });
  const tail = (start) => {
    const rows = offsets.slice(1).map((o) => `${String(o).padStart(10, "0")} 00000 n \n`);
    return (
      `xref\n0 ${filler + 1}\n0000000000 65535 f \n${rows.join("")}` +
      `trailer\n<< /Size ${filler + 1} /Root 1 0 R >>\nstartxref\n${start}\n%%EOF\n`
    );
  };
  // The filler takes what is left once its own head and the xref table
  // and trailer are counted; a few line ends before the table make up for
  // a head one digit shorter.
  const head = (n) => `${filler} 0 obj\n<< /Length ${n} >>\nstream\n`;
  const end = "\nendstream\nendobj\n";
  const total = (n) => length + head(n).length + n + end.length + tail(size).length;
  offsets[filler] = length;
  let n = size - total(0);
  while (total(n) > size) n--;
  add(head(n), crypto.randomBytes(n), end, "\n".repeat(size - total(n)));
  add(tail(length));
  const pdf = Buffer.concat(parts);
  if (pdf.length !== size) throw new Error(`the PDF came out at ${pdf.length} bytes`);
  return { pdf, pages: pages.length };
}

// --- the editor ---

async function openEditor(s) {
  const o = await s.open({ query: "", wait: null, width: 1600, height: 1000 });
  o.page.on("pageerror", (e) => console.error(`  page error: ${e.message}`));
  await o.page.waitForFunction(() => !document.getElementById("sections").inert);
  o.cdp = await o.context.newCDPSession(o.page);
  return o;
}

// Lets the editor store what it holds, then gives it an empty board.
async function emptyBoard(s, page) {
  await page.waitForFunction(() => !EdStore.unsaved());
  await s.save(board({ settings: { layout: WITH_MEDIA } }));
  await page.reload();
  await page.waitForFunction(() => !document.getElementById("sections").inert);
}

// Puts the photo's file in the page as a chosen File, and
// window.__variant(k): the same photo with a comment segment naming k after
// its first marker, so that each read has a file of its own, as a new photo
// would be (the browser keeps pictures it decoded by their address, and the
// same file read twice gives the same data address).
async function givePhoto(page, file) {
  const input = await page.evaluateHandle(() => {
    const el = document.createElement("input");
    el.type = "file";
    return el;
  });
  await input.setInputFiles(file);
  await page.evaluate((el) => {
    const file = el.files[0];
    window.__variant = (k) => {
      const text = `run ${k}`;
      const segment = new Uint8Array([
        0xff,
        0xfe,
        0,
        text.length + 2,
        ...new TextEncoder().encode(text)
      ]);
      return new File([file.slice(0, 2), segment, file.slice(2)], file.name, { type: file.type });
    };
  }, input);
  await input.dispose();
}

// Reads n variants of the photo, from the k-th on, through
// EdUpload.readFile; resolves the times in ms. Each data address is dropped
// at once.
function readTimes(page, k, n) {
  return page.evaluate(
    async ({ k, n }) => {
      const out = [];
      for (let i = 0; i < n; i++) {
        const file = window.__variant(k + i);
        const t = performance.now();
        const url = await EdUpload.readFile(file);
        out.push(performance.now() - t);
        if (!url.startsWith("data:image/jpeg;base64,")) throw new Error("not a JPEG");
        await new Promise((r) => setTimeout(r, 150));
      }
      return out;
    },
    { k, n }
  );
}

// What readFile made of the photo: its kind, size in pixels and bytes.
function readResult(page) {
  return page.evaluate(async () => {
    const url = await EdUpload.readFile(window.__variant(0));
    const img = new Image();
    img.src = url;
    await img.decode();
    return {
      type: url.slice(5, url.indexOf(";")),
      w: img.naturalWidth,
      h: img.naturalHeight,
      bytes: Math.round(((url.length - url.indexOf(",") - 1) * 3) / 4)
    };
  });
}

// --- memory and CPU of processes ---

// VmRSS, VmHWM, RssAnon and RssShmem of a process, in KiB.
function memory(pid) {
  const status = fs.readFileSync(`/proc/${pid}/status`, "utf8");
  const field = (name) => Number(new RegExp(`${name}:\\s+(\\d+)`).exec(status)[1]);
  return {
    rss: field("VmRSS"),
    hwm: field("VmHWM"),
    anon: field("RssAnon"),
    shmem: field("RssShmem")
  };
}

// Starts the peak resident figure of a process (VmHWM) afresh; false when
// the system does not allow it.
function resetPeak(pid) {
  try {
    fs.writeFileSync(`/proc/${pid}/clear_refs`, "5");
    return true;
  } catch {
    return false;
  }
}

// Samples VmRSS of the process every few milliseconds until stopped;
// stop() resolves the highest seen, in KiB.
function sampler(pid) {
  let peak = memory(pid).rss;
  const timer = setInterval(() => {
    try {
      peak = Math.max(peak, memory(pid).rss);
    } catch {
      /* the process ended; its last figure stands */
    }
  }, 3);
  return () => {
    clearInterval(timer);
    return peak;
  };
}

async function renderers(browserCdp) {
  const { processInfo } = await browserCdp.send("SystemInfo.getProcessInfo");
  return processInfo.filter((p) => p.type === "renderer");
}

// Two garbage collections in the page, then two seconds for the freed
// memory to go back.
async function collected(o) {
  await o.cdp.send("HeapProfiler.collectGarbage");
  await o.cdp.send("HeapProfiler.collectGarbage");
  await o.page.waitForTimeout(2000);
}

async function jsHeap(cdp) {
  const { metrics } = await cdp.send("Performance.getMetrics");
  return metrics.find((m) => m.name === "JSHeapUsedSize").value / 1048576;
}

// --- printing ---

function rank(sorted, q) {
  return sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)];
}

function stats(values) {
  const sorted = values.slice().sort((a, b) => a - b);
  return { median: rank(sorted, 0.5), p95: rank(sorted, 0.95), max: sorted[sorted.length - 1] };
}

const ms = (x) => `${x.toFixed(0).padStart(6)} ms`;
const mb = (kib) => `${(kib / 1024).toFixed(1)} MB`;
const verdict = (ok) => (ok ? "meets" : "MISSES");

// Median, p95 and slowest; the p95 is held against the aim.
function line(label, values, aim) {
  const st = stats(values);
  const aimText = aim === undefined ? "" : `   aim p95 <= ${aim} ms  ${verdict(st.p95 <= aim)}`;
  console.log(
    `  ${label.padEnd(34)} median ${ms(st.median)}  p95 ${ms(st.p95)}  max ${ms(st.max)}${aimText}`
  );
}

function load(when) {
  const [one, five] = os.loadavg();
  console.log(
    `  machine load ${when}: ${one.toFixed(2)} (1 min), ${five.toFixed(2)} (5 min) on ${os.cpus().length} cores`
  );
}

// --- 1. one photo through readFile ---

async function readBench(s, file) {
  const bytes = fs.statSync(file).size;
  console.log(`1. a ${(bytes / 1e6).toFixed(1)} MB 4000 x 3000 JPEG through EdUpload.readFile`);
  load("before");
  const o = await openEditor(s);
  const browserCdp = await s.browser.newBrowserCDPSession();
  try {
    await o.cdp.send("Performance.enable");
    await givePhoto(o.page, file);
    await collected(o);
    const before = await renderers(browserCdp);
    const rssBefore = new Map(before.map((p) => [p.id, memory(p.id)]));
    const heapBefore = await jsHeap(o.cdp);
    // The first read, timed on its own: the code and the decoder cold.
    const [first] = await readTimes(o.page, 1, 1);
    // The editor's renderer is the one that did the work.
    const after = await renderers(browserCdp);
    const cpuOf = (p) => p.cpuTime - (before.find((b) => b.id === p.id) || { cpuTime: 0 }).cpuTime;
    const pid = after.slice().sort((a, b) => cpuOf(b) - cpuOf(a))[0].id;
    const base = rssBefore.get(pid);
    await collected(o);
    const afterOne = memory(pid);
    console.log(`  first read (cold):                 ${ms(first)}`);

    const stop = sampler(pid);
    const times = await readTimes(o.page, 2, RUNS);
    const peak = stop();
    line(`${RUNS} reads`, times, AIM_READ_MS);
    await collected(o);
    const afterAll = memory(pid);
    const heapAfter = await jsHeap(o.cdp);

    await o.cdp.send("Emulation.setCPUThrottlingRate", { rate: SLOW });
    const slow = await readTimes(o.page, 2 + RUNS, SLOW_RUNS);
    await o.cdp.send("Emulation.setCPUThrottlingRate", { rate: 1 });
    line(`${SLOW_RUNS} reads, CPU slowed ${SLOW}x`, slow, AIM_READ_SLOW_MS);
    console.log(`  (the slowing is of the page's main thread only)`);
    const made = await readResult(o.page);
    console.log(
      `  the result: ${made.type}, ${made.w} x ${made.h}, ${(made.bytes / 1e6).toFixed(2)} MB`
    );

    const growth = (m) => m.rss - base.rss;
    const shown = (label, m) => {
      const ok = growth(m) <= AIM_RENDERER_MB * 1024;
      console.log(
        `  renderer ${label.padEnd(27)} VmRSS ${mb(m.rss)} (anon ${mb(m.anon)}, shared ${mb(m.shmem)}), ${growth(m) >= 0 ? "+" : ""}${mb(growth(m))}   aim <= +${AIM_RENDERER_MB} MB  ${verdict(ok)}`
      );
    };
    console.log(
      `  renderer before the first read:    VmRSS ${mb(base.rss)} (anon ${mb(base.anon)}, shared ${mb(base.shmem)})`
    );
    shown("after one read and a GC:", afterOne);
    shown(`after ${RUNS + 1} reads and a GC:`, afterAll);
    console.log(
      `  renderer peak during the reads:    VmRSS ${mb(peak)} (+${mb(peak - base.rss)}); JS heap ${heapBefore.toFixed(1)} MB before, ${heapAfter.toFixed(1)} MB after`
    );
  } finally {
    await browserCdp.detach().catch(() => {});
    await o.context.close();
  }
  load("after");
}

// --- 2. ten photos chosen at once ---

// Chooses the files in the pictures' chooser; resolves the page's times:
// the change event, each mediaput's start and end, the list drawn.
async function chooseTimed(page, files, expect) {
  await page.evaluate(() => {
    performance.clearResourceTimings();
    window.__chose = 0;
    window.__drawn = 0;
    document.addEventListener(
      "change",
      (e) => {
        if (e.target.id === "mFile") window.__chose = performance.now();
      },
      true
    );
  });
  const [chooser] = await Promise.all([page.waitForEvent("filechooser"), page.click("#addMedia")]);
  await chooser.setFiles(files);
  await page
    .waitForFunction(
      (n) => {
        const done =
          document.getElementById("busy").hidden &&
          !document.getElementById("toast").hidden &&
          document.querySelectorAll("#media .md").length === n;
        if (done && !window.__drawn) window.__drawn = performance.now();
        return done;
      },
      expect,
      { polling: "raf", timeout: 120000 }
    )
    .catch(async (e) => {
      const state = await page.evaluate(() => ({
        busy: document.getElementById("busy").hidden
          ? ""
          : document.getElementById("busyText").textContent,
        toast: document.getElementById("toast").hidden
          ? ""
          : document.getElementById("toastText").textContent,
        entries: document.querySelectorAll("#media .md").length,
        puts: performance
          .getEntriesByType("resource")
          .filter((r) => r.name.endsWith("/api/mediaput")).length
      }));
      throw new Error(`${e.message}; the page: ${JSON.stringify(state)}`);
    });
  return page.evaluate(() => ({
    chose: window.__chose,
    drawn: window.__drawn,
    toast: document.getElementById("toastText").textContent,
    puts: performance
      .getEntriesByType("resource")
      .filter((e) => e.name.endsWith("/api/mediaput"))
      .map((e) => ({ start: e.startTime, end: e.responseEnd }))
  }));
}

async function batchBench(s, files) {
  console.log(`2. ${PHOTOS} such photos chosen at once, to the ten entries in the list`);
  load("before");
  const o = await openEditor(s);
  try {
    for (const rate of [1, SLOW]) {
      const totals = [];
      const per = { whole: [], read: [], trip: [] };
      let last;
      const runs = rate === 1 ? BATCHES : 1;
      await o.cdp.send("Emulation.setCPUThrottlingRate", { rate });
      for (let b = 0; b < runs; b++) {
        await emptyBoard(s, o.page);
        const t = await chooseTimed(o.page, files, PHOTOS);
        if (t.puts.length !== PHOTOS) throw new Error(`${t.puts.length} uploads: ${t.toast}`);
        totals.push(t.drawn - t.chose);
        let from = t.chose;
        for (const p of t.puts) {
          per.whole.push(p.end - from);
          per.read.push(p.start - from);
          per.trip.push(p.end - p.start);
          from = p.end;
        }
        last = { toast: t.toast, after: t.drawn - t.puts[PHOTOS - 1].end };
      }
      await o.cdp.send("Emulation.setCPUThrottlingRate", { rate: 1 });
      const how = rate === 1 ? "" : `, CPU slowed ${rate}x`;
      console.log(`  ${runs} batch${runs > 1 ? "es" : ""} of ${PHOTOS}${how} (no aim set):`);
      line("  chooser to ten in the list", totals);
      line("  per photo, stored to stored", per.whole);
      line("    reading in the page", per.read);
      line("    its trip to the program", per.trip);
      console.log(
        `    last stored to the list drawn ${ms(last.after)}; the message: ${last.toast}`
      );
    }
    await o.page.waitForFunction(() => !EdStore.unsaved());
    const media = JSON.parse((await s.app.api("/api/state")).body).data.media;
    const mediaDir = path.join(s.h.home, ".config", "Pardelo", "media");
    const stored = await pixels(o.page, media[0].file);
    const kind = kindOf(fs.readFileSync(path.join(mediaDir, media[0].file)));
    console.log(
      `  stored: ${media.length} entries, the first a ${kind} of ${stored.w} x ${stored.h}`
    );
  } finally {
    await o.context.close();
  }
  load("after");
}

// --- 3. a 25 MB PDF ---

async function pdfBench(photos, dir) {
  const { pdf, pages } = pdfOf(photos, PDF_BYTES);
  const pdfFile = path.join(dir, "לוח.pdf");
  fs.writeFileSync(pdfFile, pdf);
  const dataURL = `data:application/pdf;base64,${pdf.toString("base64")}`;
  // The body the editor sends: {"data": data address}.
  const body = Buffer.byteLength(JSON.stringify({ data: dataURL }));
  console.log(
    `3. a PDF of ${pdf.length} bytes (${pages} photo pages and a filler) chosen in the editor; request body ${body} bytes`
  );
  load("before");
  const s = await session();
  const browserCdp = await s.browser.newBrowserCDPSession();
  try {
    await s.app.api("/api/accept", { method: "POST", body: "{}" });
    await s.save(board({ settings: { layout: WITH_MEDIA } }));
    const o = await openEditor(s);
    const pid = s.app.pid;
    const runs = [];
    const times = [];
    const rendererPeaks = [];
    let hwmUsed = true;
    let toastText = "";
    for (let i = 0; i < PDF_RUNS; i++) {
      await o.page.waitForTimeout(1000);
      const before = memory(pid);
      hwmUsed = resetPeak(pid) && hwmUsed;
      const rend = (await renderers(browserCdp)).map((p) => p.id);
      const rendBefore = new Map(rend.map((id) => [id, memory(id).rss]));
      const stopRend = rend.map((id) => sampler(id));
      const stop = sampler(pid);
      const t = await chooseTimed(o.page, [pdfFile], i + 1);
      const sampled = stop();
      const rendPeak = Math.max(...stopRend.map((f, k) => f() - rendBefore.get(rend[k])));
      const after = memory(pid);
      times.push(t.drawn - t.chose);
      rendererPeaks.push(rendPeak);
      await o.page.waitForTimeout(2000);
      const peak = hwmUsed ? Math.max(after.hwm, sampled) : sampled;
      runs.push({ before: before.rss, peak, settled: memory(pid).rss });
      toastText = t.toast;
    }
    // Memory the program freed but kept from one upload serves the next, so
    // the first upload into the fresh program is the one that shows the
    // whole growth; the largest is held against the aim.
    const growth = Math.max(...runs.map((r) => r.peak - r.before));
    const limit = (AIM_PROGRAM_TIMES_BODY * body) / 1024;
    const ratios = (kib) =>
      `${((kib * 1024) / body).toFixed(2)}x the body, ${((kib * 1024) / pdf.length).toFixed(2)}x the file`;
    console.log(
      `  program memory growth (${hwmUsed ? "VmHWM and samples" : "samples only"}), largest of ${PDF_RUNS} uploads: ${mb(growth)} (${ratios(growth)})   aim <= ${AIM_PROGRAM_TIMES_BODY}x the body (${mb(limit)})  ${verdict(growth <= limit)}`
    );
    runs.forEach((r, i) =>
      console.log(
        `    upload ${i + 1}: VmRSS ${mb(r.before)} before, peak ${mb(r.peak)} (+${mb(r.peak - r.before)}), ${mb(r.settled)} two seconds after`
      )
    );
    line(`chooser to the entry in the list`, times);
    console.log(
      `  renderer peak growth: median ${mb(stats(rendererPeaks).median)}, max ${mb(stats(rendererPeaks).max)}; the message: ${toastText}`
    );
    await o.page.waitForFunction(() => !EdStore.unsaved());
    const media = JSON.parse((await s.app.api("/api/state")).body).data.media;
    const file = path.join(s.h.home, ".config", "Pardelo", "media", media[media.length - 1].file);
    console.log(`  stored byte for byte: ${fs.readFileSync(file).equals(pdf)}`);
    await o.context.close();
  } finally {
    await browserCdp.detach().catch(() => {});
    await s.close();
  }
  load("after");
}

// The photos and the PDF are files in a folder of their own, chosen from
// there as a user would choose them (the browser reads them from the disk).
async function main(dir) {
  const s = await session();
  let photos;
  try {
    console.log(`chromium ${s.browser.version()}, node ${process.version}`);
    await s.app.api("/api/accept", { method: "POST", body: "{}" });
    await s.save(board({ settings: { layout: WITH_MEDIA } }));
    photos = [];
    for (let i = 1; i <= PHOTOS; i++) photos.push(await photo(s.browser, i));
    const sizes = photos.map((p) => (p.length / 1e6).toFixed(1));
    console.log(`${PHOTOS} photos of 4000 x 3000 drawn: ${sizes.join(", ")} MB`);
    const files = photos.map((bytes, i) => {
      const file = path.join(dir, `photo-${String(i + 1).padStart(2, "0")}.jpg`);
      fs.writeFileSync(file, bytes);
      return file;
    });
    if (PARTS.includes("read")) await readBench(s, files[0]);
    if (PARTS.includes("batch")) await batchBench(s, files);
  } finally {
    await s.close();
  }
  if (PARTS.includes("pdf")) await pdfBench(photos, dir);
}

const dir = fs.mkdtempSync(path.join(os.tmpdir(), "melvora-bench-"));
main(dir)
  .catch((e) => {
    console.error(e);
    process.exitCode = 1;
  })
  .finally(() => fs.rmSync(dir, { recursive: true, force: true }));
