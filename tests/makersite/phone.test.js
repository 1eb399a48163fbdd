// The phone editor (/board/ID) in Debian's chromium at phone sizes, against
// the real site on a port of its own with a temporary SQLite file: boards
// are made and changed through the board service as the program does, and
// the page edits, saves, meets a board that changed meanwhile, a wrong key
// and the kept revisions. Screenshots go to test-output/screens.
"use strict";
const fs = require("node:fs");
const path = require("node:path");
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { chromium } = require("playwright-core");
const { ROOT, CONTENT, tempDir, startSite, stopSite, call, boards, record } = require("./lib.js");
const { load, plain } = require("../web/load.js");

const SHOTS = path.join(ROOT, "test-output", "screens");
const SAVED = "נשמר. הלוח יתעדכן תוך כחצי דקה.";
const UNSAVED = "יש שינויים שלא נשמרו";
// Wednesday 18 June 2025 in Jerusalem: the coming Shabbat is 21 June (שלח).
const NOW = "2025-06-18T10:00:00+03:00";

// The program's own Core, to say what the page must send.
const { Core } = load(["web/engine/cal.js", "web/board/core.js"]);
const clean = (rec) =>
  plain(
    Core.exportRemote(
      Core.normalize({
        rows: rec.rows,
        slides: rec.slides,
        over: rec.over,
        settings: { shul: rec.shul, ticker: rec.ticker }
      })
    )
  );

let dir;
let site;
let browser;
let api;

before(async () => {
  dir = tempDir("phone");
  // Every test makes boards and saves; the rate limits have tests of their own.
  const limits = ["--limit", "create=off", "--limit", "put=off"];
  site = await startSite([
    "--db",
    `sqlite:${path.join(dir, "boards.db")}`,
    "--content",
    CONTENT,
    ...limits
  ]);
  api = boards(site.port);
  browser = await chromium.launch({
    executablePath: "/usr/bin/chromium",
    args: ["--disable-gpu", "--no-first-run"]
  });
});

after(async () => {
  if (browser) await browser.close().catch(() => {});
  if (site) await stopSite(site);
  fs.rmSync(dir, { recursive: true, force: true });
});

// The rows of a new board in the program, as its export holds them.
const ROWS = {
  fri: [{ n: "מנחה וקבלת שבת", mode: "rel", v: "", z: "candle", o: 10 }],
  shab: [
    { n: "שחרית", mode: "fixed", v: "08:00", z: "shkia", o: 0 },
    { n: "מנחה", mode: "rel", v: "", z: "shkia", o: -40 },
    { n: "ערבית מוצאי שבת", mode: "rel", v: "", z: "out", o: 0 }
  ],
  week: [
    { n: "שחרית", mode: "fixed", v: "06:30", z: "shkia", o: 0, days: "012345" },
    { n: "מנחה", mode: "rel", v: "", z: "shkia", o: -15, days: "01234" }
  ]
};
const board = (more = {}) => record({ rows: ROWS, ...more });

// A board as the program makes it: created, then its export put (rev 1).
async function newBoard(rec = board()) {
  const made = (await api.create()).json;
  const put = await api.put(made.id, made.key, { src: "pc", data: rec });
  assert.equal(put.status, 200, put.body);
  return { ...made, rec };
}

async function held(b) {
  return (await api.get(b.id, b.key)).json;
}

// Opens the page of board `b` (or the address given) in a fresh phone-sized
// context; resolves once the page has drawn the board or its message.
// Every request the page makes is kept, and so is every script error and
// every message of the browser about the page's policy.
async function open(b, { width = 390, height = 844, address } = {}) {
  const context = await browser.newContext({
    viewport: { width, height },
    deviceScaleFactor: 1,
    isMobile: true,
    hasTouch: true,
    locale: "he-IL",
    timezoneId: "Asia/Jerusalem"
  });
  const page = await context.newPage();
  await page.clock.setFixedTime(new Date(NOW));
  const errors = [];
  const requests = [];
  page.on("pageerror", (e) => errors.push(e.message));
  page.on("console", (m) => {
    if (/Content Security Policy|Refused to/.test(m.text())) errors.push(m.text());
  });
  page.on("request", (r) => requests.push({ url: r.url(), headers: r.headers() }));
  await page.goto(address || `http://127.0.0.1:${site.port}/board/${b.id}#k=${b.key}`);
  await page.waitForSelector("#loading", { state: "hidden" });
  return { page, context, errors, requests };
}

const shab = (page, i) => page.locator("#r_shab .pr").nth(i);
const slide = (page, i) => page.locator("#slides .sl").nth(i);
const field = (el, f) => el.locator(`[data-f="${f}"]`);

async function save(page) {
  await page.click("#saveBtn");
  await page.waitForFunction((t) => document.getElementById("saveState").textContent === t, SAVED);
}

function shot(page, name, fullPage = true) {
  fs.mkdirSync(SHOTS, { recursive: true });
  return page.screenshot({ path: path.join(SHOTS, `${name}.png`), fullPage });
}

test("the page and its files are served under a strict policy, the same page for every board", async () => {
  const b = await newBoard();
  const page = await call(site.port, `/board/${b.id}`);
  assert.equal(page.status, 200);
  assert.equal(page.headers["content-type"], "text/html; charset=utf-8");
  const csp = page.headers["content-security-policy"];
  assert.match(csp, /(^|; )script-src 'self'(;|$)/);
  assert.match(csp, /(^|; )default-src 'none'(;|$)/);
  assert.doesNotMatch(csp, /unsafe-inline|unsafe-eval/);
  assert.equal(page.headers["referrer-policy"], "no-referrer");
  assert.equal(page.headers["cache-control"], "no-cache");
  assert.match(page.body, /<html lang="he" dir="rtl"/);
  // Nothing inline for the policy to block: every script has its own address.
  assert.doesNotMatch(page.body, /<script(?![^>]*\ssrc="\/board\/)|<style|\sstyle=|\son[a-z]+=/);
  assert.equal(
    (await call(site.port, "/board/zzzzzzzzzzzz")).body,
    page.body,
    "any identifier gets the same page"
  );

  // The program's own Cal and Core, as they are in the repository.
  const core = await call(site.port, "/board/core.js");
  const read = (file) => fs.readFileSync(path.join(ROOT, file), "utf8");
  const listed = read("web/board/scripts.txt")
    .split("\n")
    .map((line) => line.trim())
    .filter((line) => line && !line.startsWith("#"));
  const files = ["web/engine/cal.js", ...listed.map((f) => `web/board/${f}`)];
  assert.equal(core.body, files.map(read).join("\n"));
  for (const [file, type] of [
    ["core.js", "text/javascript; charset=utf-8"],
    ["board.js", "text/javascript; charset=utf-8"],
    ["board.css", "text/css; charset=utf-8"]
  ]) {
    const r = await call(site.port, `/board/${file}`);
    assert.equal(r.status, 200, file);
    assert.equal(r.headers["content-type"], type, file);
    assert.equal(r.headers["referrer-policy"], "no-referrer", file);
    assert.equal(
      (await call(site.port, `/board/${file}`, { headers: { "If-None-Match": r.headers.etag } }))
        .status,
      304
    );
  }
  // Addresses that are no board's and no file's fall to the site's not-found page.
  for (const p of [
    "/board/ABCDEFGH",
    "/board/short",
    "/board/",
    "/board/page.html",
    "/board/x/../core.js"
  ]) {
    assert.equal((await call(site.port, p)).status, 404, p);
  }
  assert.equal((await call(site.port, `/board/${b.id}`, { method: "POST" })).status, 405);
});

test("in chromium the policy holds, and the key travels only in X-Key", async () => {
  const b = await newBoard();
  const o = await open(b);
  try {
    await o.page.waitForSelector("#sections:not([hidden])");
    assert.deepEqual(o.errors, []);
    const site_ = `http://127.0.0.1:${site.port}`;
    for (const r of o.requests) {
      assert.ok(r.url.startsWith(site_), `only the site's own address: ${r.url}`);
      assert.ok(!r.url.replace(/#.*$/, "").includes(b.key), `no key in ${r.url}`);
      assert.ok(!r.headers.referer, `no referrer on ${r.url}`);
    }
    const calls = o.requests.filter((r) => r.url.includes("/vik/board/"));
    assert.deepEqual(
      calls.map((r) => r.url),
      [`${site_}/vik/board/${b.id}`]
    );
    assert.equal(calls[0].headers["x-key"], b.key);
  } finally {
    await o.context.close();
  }
});

test("at 390×844: a Shabbat offset and an announcement title changed and saved reach the site", async () => {
  const b = await newBoard();
  const { page, context, errors } = await open(b);
  try {
    assert.equal(await page.textContent("#shul"), "בית הכנסת");
    const minchah = shab(page, 1);
    assert.equal(await field(minchah, "n").inputValue(), "מנחה");
    assert.equal(await minchah.locator(".words").textContent(), "40 דקות לפני השקיעה");
    // No place, so no clock time for a counted prayer anywhere on the page.
    assert.doesNotMatch(await minchah.innerText(), /\d\d:\d\d/);
    assert.equal(await page.locator("#r_fri .pr .words").textContent(), "10 דקות אחרי הדלקת נרות");
    assert.equal(await shab(page, 2).locator(".words").textContent(), "עם צאת השבת");
    assert.equal(await page.textContent("#saveState"), "אין שינויים שלא נשמרו");

    await field(minchah, "abs").fill("25");
    assert.equal(await minchah.locator(".words").textContent(), "25 דקות לפני השקיעה");
    await field(minchah, "dir").selectOption("1");
    assert.equal(await minchah.locator(".words").textContent(), "25 דקות אחרי השקיעה");
    await field(minchah, "dir").selectOption("-1");
    await field(slide(page, 0), "title").fill("שיעור מיוחד בשבת");
    assert.equal(await page.textContent("#saveState"), UNSAVED);
    await shot(page, "phone-390-edited", false);

    await save(page);
    assert.equal(await page.textContent("#toastText"), SAVED);
    const now = await held(b);
    assert.deepEqual([now.rev, now.src], [2, "web"]);
    const want = clean(b.rec);
    want.rows.shab[1].o = -25;
    want.slides[0].title = "שיעור מיוחד בשבת";
    assert.deepEqual(now.data, want);

    // A second save with nothing changed sends nothing.
    await page.click("#saveBtn");
    assert.equal(await page.textContent("#toastText"), "אין שינויים לשמירה.");
    assert.equal((await held(b)).rev, 2);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test("every part the record carries is edited: lists, kinds, dates, days, hours, order, the running line, portion names", async () => {
  const b = await newBoard();
  const { page, context, errors } = await open(b);
  try {
    // A new announcement, filled, switched off and moved to the top.
    await page.click("#addSlide");
    const added = slide(page, 1);
    assert.ok(await field(added, "title").evaluate((el) => el === document.activeElement));
    await field(added, "k").selectOption("mazal");
    await field(added, "title").fill("מזל טוב");
    await field(added, "text").fill("למשפחת לוי\nלרגל הולדת הבת");
    await field(added, "from").fill("2025-06-20");
    await field(added, "to").fill("2025-06-27");
    await field(added, "t1").fill("18:00");
    await field(added, "t2").fill("23:30");
    await added.locator('[data-day="6"]').uncheck();
    await added.locator('[data-day="0"]').uncheck();
    await field(added, "on").uncheck();
    assert.ok(await added.evaluate((el) => el.classList.contains("off")));
    await added.locator("[data-up]").click();
    assert.equal(await field(slide(page, 0), "title").inputValue(), "מזל טוב");

    // The weekday Shacharit counted from sunrise, on Sunday to Thursday only.
    const week = page.locator("#r_week .pr").nth(0);
    await field(week, "mode").selectOption("rel");
    const counted = page.locator("#r_week .pr").nth(0);
    assert.equal(await counted.locator(".words").textContent(), "15 דקות לפני השקיעה");
    await field(counted, "z").selectOption("netz");
    await field(counted, "abs").fill("0");
    assert.equal(await counted.locator(".words").textContent(), "עם הנץ החמה");
    await counted.locator('[data-day="5"]').uncheck();
    // The Base options of a weekday row are the six the model allows.
    assert.deepEqual(
      await field(counted, "z")
        .locator("option")
        .evaluateAll((os) => os.map((o) => o.value)),
      [...Core.RELWEEK]
    );

    // A new Friday row, and the running line and the coming Shabbat's name.
    await page.click('[data-add="fri"]');
    const fri = page.locator("#r_fri .pr").nth(1);
    await field(fri, "n").fill("שיר השירים");
    await field(fri, "v").fill("18:15");
    await page.fill("#tTicker", "ברוכים הבאים לבית הכנסת");
    const over = page.locator('#over [data-date="2025-06-21"]');
    assert.match(await page.locator("#over .ov").first().innerText(), /שלח/);
    await over.fill("שלח לך");
    await shot(page, "phone-390-full");

    await save(page);
    const now = (await held(b)).data;
    assert.deepEqual(now.slides[0], {
      ...now.slides[0],
      k: "mazal",
      title: "מזל טוב",
      text: "למשפחת לוי\nלרגל הולדת הבת",
      on: false,
      from: "2025-06-20",
      to: "2025-06-27",
      days: "12345",
      t1: "18:00",
      t2: "23:30"
    });
    assert.match(now.slides[0].id, /^[a-z0-9]+$/);
    assert.equal(now.slides[1].title, "ברוכים הבאים");
    assert.deepEqual(now.rows.week[0], {
      n: "שחרית",
      mode: "rel",
      v: "06:30",
      z: "netz",
      o: 0,
      days: "01234"
    });
    assert.deepEqual(now.rows.fri[1], {
      n: "שיר השירים",
      mode: "fixed",
      v: "18:15",
      z: "shkia",
      o: 0
    });
    assert.equal(now.ticker, "ברוכים הבאים לבית הכנסת");
    assert.deepEqual(now.over, { "2025-06-21": "שלח לך" });

    // Deleting, and undoing a delete.
    await slide(page, 0).locator("[data-rm]").click();
    assert.equal(await page.locator("#slides .sl").count(), 1);
    await page.click("#toastAct");
    assert.equal(await field(slide(page, 0), "title").inputValue(), "מזל טוב");
    assert.equal(
      await page.textContent("#saveState"),
      "אין שינויים שלא נשמרו",
      "back as it was saved"
    );
    await page.locator("#r_fri .pr").nth(0).locator("[data-rm]").click();
    await save(page);
    assert.deepEqual(
      (await held(b)).data.rows.fri.map((r) => r.n),
      ["שיר השירים"]
    );
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test("a save on a board changed meanwhile reloads it and offers the typed edits again", async () => {
  const b = await newBoard();
  const { page, context, errors } = await open(b);
  try {
    await field(slide(page, 0), "title").fill("מזל טוב למשפחת כהן");
    await field(shab(page, 0), "v").fill("08:30");
    // Meanwhile the program sends a change of its own.
    const theirs = board({
      ticker: "שורה חדשה מהמחשב",
      slides: [
        ...board().slides,
        {
          id: "pc2",
          k: "shiur",
          title: "שיעור בדף היומי",
          text: "",
          sub: "",
          on: true,
          from: "",
          to: "",
          days: "",
          t1: "",
          t2: ""
        }
      ]
    });
    assert.equal((await api.put(b.id, b.key, { src: "pc", data: theirs })).status, 200);

    await page.click("#saveBtn");
    await page.waitForSelector("#conflict:not([hidden])");
    const stale = await api.put(b.id, b.key, { src: "web", data: theirs, base: 0 });
    assert.equal(await page.textContent("#cfWhy"), stale.json.error, "the site's own sentence");
    assert.deepEqual(await page.locator("#cfList li").allTextContents(), [
      "המודעה „מזל טוב למשפחת כהן”",
      "תפילות שבת"
    ]);
    // The board shown is the new one, and the edits wait.
    assert.equal(await page.inputValue("#tTicker"), "שורה חדשה מהמחשב");
    assert.equal(await field(slide(page, 0), "title").inputValue(), "ברוכים הבאים");
    assert.equal(await page.locator("#slides .sl").count(), 2);
    assert.ok(await page.locator("#saveBtn").isDisabled());
    assert.ok(await page.locator("#sections").evaluate((el) => el.inert));
    await shot(page, "phone-390-conflict", false);

    await page.click("#cfApply");
    await page.waitForFunction(
      (t) => document.getElementById("saveState").textContent === t,
      SAVED
    );
    assert.ok(await page.locator("#conflict").isHidden());
    assert.equal(await field(slide(page, 0), "title").inputValue(), "מזל טוב למשפחת כהן");
    const now = await held(b);
    assert.deepEqual([now.rev, now.src], [3, "web"]);
    const want = clean(theirs);
    want.slides[0].title = "מזל טוב למשפחת כהן";
    want.rows.shab[0].v = "08:30";
    assert.deepEqual(now.data, want, "the edits on the program's change, which stays");
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test("the edits refused for a changed board can be dropped, after a question", async () => {
  const b = await newBoard();
  const { page, context } = await open(b);
  try {
    await field(slide(page, 0), "title").fill("לא יישמר");
    assert.equal(
      (await api.put(b.id, b.key, { src: "pc", data: board({ ticker: "אחר" }) })).status,
      200
    );
    await page.click("#saveBtn");
    await page.waitForSelector("#conflict:not([hidden])");
    await page.click("#cfDrop");
    await page.waitForSelector("#ask[open]");
    assert.equal(await page.textContent("#askTitle"), "לוותר על השינויים שלך?");
    await page.click("#askNo");
    assert.ok(await page.locator("#conflict").isVisible(), "kept when not confirmed");
    await page.click("#cfDrop");
    await page.click("#askYes");
    assert.ok(await page.locator("#conflict").isHidden());
    assert.equal(await page.textContent("#saveState"), "אין שינויים שלא נשמרו");
    assert.equal(await page.inputValue("#tTicker"), "אחר");
    assert.equal((await held(b)).rev, 2, "nothing saved");
  } finally {
    await context.close();
  }
});

test("a wrong key, no key, or an unknown board shows the site's own message and no editor", async () => {
  const b = await newBoard();
  const said = (await api.get(b.id, "wrongkey000000")).json.error;
  assert.ok(said);
  const base = `http://127.0.0.1:${site.port}/board`;
  for (const address of [
    `${base}/${b.id}#k=wrongkey000000`,
    `${base}/${b.id}#k=${b.key.toUpperCase()}`,
    `${base}/${b.id}`,
    `${base}/${b.id}#k=`,
    `${base}/zzzzzzzzzz99#k=${b.key}`
  ]) {
    const { page, context, errors } = await open(null, { address });
    try {
      assert.equal(await page.textContent("#msg"), said, address);
      assert.ok(await page.locator("#sections").isHidden(), address);
      assert.ok(await page.locator("#bar").isHidden(), address);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  }
});

test("a board the program never sent says so, and offers nothing to save", async () => {
  const made = (await api.create()).json;
  const { page, context } = await open(made);
  try {
    assert.match(await page.textContent("#msg"), /הלוח עוד לא הגיע מהמחשב/);
    assert.ok(await page.locator("#sections").isHidden());
  } finally {
    await context.close();
  }
});

test("a kept revision is restored as unsaved edits, and saved again", async () => {
  const b = await newBoard();
  const { page, context, errors } = await open(b);
  try {
    await field(slide(page, 0), "title").fill("גרסה שנייה");
    await save(page);
    await page.click("#revsBtn");
    await page.waitForSelector("#revs .rv");
    const lines = await page.locator("#revs .rv").allInnerTexts();
    assert.equal(lines.length, 2);
    assert.match(lines[0], /גרסה 2 · מהטלפון · \d{1,2}\.\d{1,2}\.\d\d \d\d:\d\d/);
    assert.match(lines[0], /הגרסה הנוכחית/);
    assert.match(lines[1], /גרסה 1 · מהמחשב/);
    await field(slide(page, 0), "title").fill("עוד לא נשמר");
    await page.click('#revs [data-rev="1"]');
    await page.waitForSelector("#ask[open]");
    assert.equal(await page.textContent("#askTitle"), "לטעון גרסה קודמת?");
    await page.click("#askYes");
    await page.waitForFunction(
      () => document.querySelector('#slides [data-f="title"]').value === "ברוכים הבאים"
    );
    assert.equal(await page.textContent("#saveState"), UNSAVED);
    await save(page);
    const now = await held(b);
    assert.equal(now.rev, 3);
    assert.deepEqual(now.data, clean(b.rec));
    await page.waitForFunction(() => document.querySelectorAll("#revs .rv").length === 3);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test("screenshots at 360 and 430 pixels wide", async () => {
  const b = await newBoard(
    record({
      shul: "בית הכנסת אהל יצחק – שכונת הרקפות",
      over: { "2025-06-28": "קרח (בחו״ל: שלח)" },
      rows: {
        fri: [
          { n: "מנחה וקבלת שבת", mode: "rel", v: "", z: "candle", o: 10 },
          { n: "שיעור פרשת השבוע", mode: "fixed", v: "18:45", z: "shkia", o: 0 }
        ],
        shab: [
          { n: "שחרית", mode: "fixed", v: "08:00", z: "shkia", o: 0 },
          { n: "מנחה", mode: "rel", v: "", z: "shkia", o: -40 },
          { n: "ערבית מוצאי שבת", mode: "rel", v: "", z: "out", o: 0 }
        ],
        week: [
          { n: "שחרית", mode: "fixed", v: "06:30", z: "shkia", o: 0, days: "012345" },
          { n: "מנחה וערבית", mode: "rel", v: "", z: "shkia", o: -15, days: "01234" }
        ]
      }
    })
  );
  for (const width of [360, 430]) {
    const { page, context, errors } = await open(b, { width });
    try {
      await page.waitForSelector("#sections:not([hidden])");
      // Nothing wider than the phone.
      assert.ok(
        await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth),
        `${width}`
      );
      // Every button and field is at least 44 pixels high.
      const small = await page.evaluate(() =>
        [
          ...document.querySelectorAll(
            "#sections button, #sections input, #sections select, #sections textarea, #bar button"
          )
        ]
          .filter((el) => el.offsetParent !== null && el.type !== "checkbox")
          .filter((el) => el.getBoundingClientRect().height < 44)
          .map((el) => el.outerHTML.slice(0, 60))
      );
      assert.deepEqual(small, []);
      const chips = await page.evaluate(() =>
        [...document.querySelectorAll(".chip span")].every((el) => {
          const r = el.getBoundingClientRect();
          return r.width >= 44 && r.height >= 44;
        })
      );
      assert.ok(chips, "day chips are 44 pixels square");
      await shot(page, `phone-${width}-top`, false);
      await shot(page, `phone-${width}-full`);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  }
});
