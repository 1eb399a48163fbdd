// The weekly sheet: the print page's parts and the Word blocks of a board's
// week, read back from the markup the print page would show. The Jerusalem
// week of 20-21 June 2025 is the fixture: candle lighting 19:07, the end of
// Shabbat 20:31, Rabbeinu Tam 21:00.
"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const { load, plain } = require("./load.js");

const { Core, Cal } = load(["web/engine/cal.js", "web/board/core.js", "web/board/sheet.js"]);

const DASH = "\u2014";
const WED = "2025-06-18";
const FRI = "2025-06-20";
const SAT = "2025-06-21";

function unescape(html) {
  return html
    .replace(/<[^>]*>/g, "")
    .replace(/&lt;/g, "<")
    .replace(/&gt;/g, ">")
    .replace(/&quot;/g, '"')
    .replace(/&#39;/g, "'")
    .replace(/&amp;/g, "&");
}

// The sheet's tables as rows of {cls, cells: [{cls, text}]}, the head row
// first; `which` 0 is the prayers', 1 the halachic times'.
function tableOf(body, which) {
  const tables = body.match(/<table[\s\S]*?<\/table>/g) || [];
  const table = tables[which];
  if (!table) return null;
  return (table.match(/<tr[\s\S]*?<\/tr>/g) || []).map((tr) => ({
    cls: (/^<tr class="([^"]*)"/.exec(tr) || [])[1] || "",
    cells: (tr.match(/<t[hd][^>]*>[\s\S]*?<\/t[hd]>/g) || []).map((c) => ({
      cls: (/^<t[hd] class="([^"]*)"/.exec(c) || [])[1] || "",
      text: unescape(c)
    }))
  }));
}

// A table's body as [name, ...seven cell texts].
function texts(body, which) {
  return tableOf(body, which)
    .slice(1)
    .map((row) => row.cells.map((c) => c.text));
}

function sheet(doc, date = WED) {
  return Core.kitParts(Core.unpack({ doc, date }), ["week"]);
}

function board(over = {}) {
  const doc = plain(Core.blank());
  for (const key of Object.keys(over))
    doc[key] = key === "settings" ? Object.assign(doc.settings, over.settings) : over[key];
  return doc;
}

function typeSize(css) {
  return Number(/font-size: ([\d.]+)pt;/.exec(css)[1]);
}

const six = (t) => Array(6).fill(t);

test("a job without the week prints nothing", () => {
  const D = Core.blank();
  for (const parts of [undefined, null, [], ["other"], "week", { week: true }, [["week"]]])
    assert.deepEqual(plain(Core.kitParts({ doc: D, date: WED }, parts)), {
      title: "",
      css: "",
      body: ""
    });
});

test("the Jerusalem week of 20-21 June 2025 on a new board", () => {
  const k = sheet(Core.blank());
  assert.equal(k.title, "לוח השבוע · בית הכנסת · פרשת שלח");
  const text = unescape(k.body);
  // The Shabbat strip: candle lighting, the end of Shabbat, Rabbeinu Tam.
  const strip = unescape(/<div class="wk-shab">[\s\S]*?<\/div><\/div>/.exec(k.body)[0]);
  assert.equal(strip, "🕯️ הדלקת נרות19:07✨ צאת השבת20:31⭐ רבנו תם21:00");
  for (const part of [
    "בית הכנסת",
    "📍 ירושלים",
    "פרשת שלח",
    "מברכים חודש תמוז",
    "י״ט בסיוון – כ״ה בסיוון תשפ״ה",
    "15.6 – 21.6.2025",
    "הופק בתוכנת Melvora · נבנה ע״י פרדלו"
  ])
    assert.ok(text.includes(part), part);

  const prayers = tableOf(k.body, 0);
  assert.deepEqual(
    prayers[0].cells.map((c) => c.text),
    [
      "",
      "ראשוןי״ט בסיוון15.6",
      "שניכ׳ בסיוון16.6",
      "שלישיכ״א בסיוון17.6",
      "רביעיכ״ב בסיוון18.6",
      "חמישיכ״ג בסיוון19.6",
      "שישיכ״ד בסיוון20.6",
      "שבתכ״ה בסיוון21.6"
    ]
  );
  // Weekday rows share a line with the Shabbat rows of the same name; a
  // day a row does not apply to shows a dash.
  assert.deepEqual(texts(k.body, 0), [
    ["שחרית", ...six("06:30"), "08:00"],
    ["מנחה", "19:30", "19:30", "19:30", "19:30", "19:30", DASH, "19:05"],
    ["ערבית", "20:00", "20:00", "20:00", "20:00", "20:00", DASH, DASH],
    ["הדלקת נרות", DASH, DASH, DASH, DASH, DASH, "19:07", DASH],
    ["מנחה וקבלת שבת", DASH, DASH, DASH, DASH, DASH, "19:20", DASH],
    ["ערבית מוצאי שבת", ...six(DASH), "20:31"]
  ]);
  // Friday and Shabbat are shaded in the head and in every row; the dashes
  // of days a row does not apply to are marked; candle lighting stands out.
  for (const row of prayers) {
    assert.deepEqual(
      row.cells.slice(1).map((c) => /wk-sh/.test(c.cls)),
      [false, false, false, false, false, true, true]
    );
    for (const c of row.cells.slice(1))
      if (row !== prayers[0]) assert.equal(/wk-na/.test(c.cls), c.text === DASH, c.text);
  }
  assert.deepEqual(
    prayers.slice(1).map((r) => r.cls),
    ["", "", "", "wk-hl", "", ""]
  );
});

test("the halachic times are the board's own, in its order, each once", () => {
  const D = Core.blank();
  const w = Core.week(D, FRI);
  const rows = texts(sheet(D).body, 1);
  assert.deepEqual(
    rows.map((r) => r[0]),
    plain(D.settings.tiles.map((k) => Core.ZL[k]))
  );
  for (const [i, key] of D.settings.tiles.entries())
    assert.deepEqual(rows[i].slice(1), plain(w.days.map((d) => d.t[key])), key);
  assert.equal(rows[D.settings.tiles.indexOf("shkia")][6], "19:47");

  const chosen = sheet(board({ settings: { tiles: ["shkia", "netz", "shkia"] } })).body;
  assert.deepEqual(
    texts(chosen, 1).map((r) => r[0]),
    ["שקיעה", "הנץ החמה"]
  );
  // No times chosen: no table of them.
  assert.equal(tableOf(sheet(board({ settings: { tiles: [] } })).body, 1), null);
});

test("the Shabbat times follow the board's settings", () => {
  const strip = (settings) =>
    unescape(
      /<div class="wk-shab">[\s\S]*?<\/div><\/div>/.exec(sheet(board({ settings })).body)[0]
    );
  // [settings, strip]
  const cases = [
    [{ rt: false }, "🕯️ הדלקת נרות19:07✨ צאת השבת20:31"],
    [{ outMode: "min", outMin: 40 }, "🕯️ הדלקת נרות19:07✨ צאת השבת20:28⭐ רבנו תם21:00"],
    [{ city: "telaviv", candle: 20, rt: false }, null]
  ];
  for (const [settings, want] of cases) {
    const w = Core.week(Core.normalize(board({ settings })), FRI);
    const got = strip(settings);
    assert.equal(
      got,
      want || `🕯️ הדלקת נרות${w.candle}✨ צאת השבת${w.out}`,
      JSON.stringify(settings)
    );
  }
});

test("prayer rows: shared lines, days that do not apply, rows left out", () => {
  const doc = board({
    rows: {
      week: [
        { n: "שחרית", v: "06:00", days: "0123" },
        // The same name on other days shares the line; on days already
        // taken it starts a line of its own.
        { n: "שחרית", v: "07:00", days: "45" },
        { n: "שחרית", v: "08:30", days: "0" },
        { n: "ערבית ב׳", v: "", days: "01234" },
        { n: "מעריב", v: "21:00", days: "" },
        { n: "", v: "05:00", days: "012345" },
        { n: "מנחה", mode: "rel", z: "shkia", o: -15, days: "31" },
        { n: "ערבית", v: "20:00", days: "5" }
      ],
      fri: [
        { n: "מנחה", v: "18:00" },
        { n: "ערבית", v: "19:50" }
      ],
      shab: [
        { n: "שחרית", v: "08:00" },
        { n: "שחרית", v: "09:00" }
      ]
    }
  });
  // A row without a name, a row on no day and a row without a time are
  // left out; a Friday row joins a weekday row of its name that is free on
  // Friday, and takes a line of its own when Friday is taken.
  assert.deepEqual(texts(sheet(doc).body, 0), [
    ["שחרית", "06:00", "06:00", "06:00", "06:00", "07:00", "07:00", "08:00"],
    ["שחרית", "08:30", DASH, DASH, DASH, DASH, DASH, "09:00"],
    ["מנחה", DASH, "19:30", DASH, "19:30", DASH, "18:00", DASH],
    ["ערבית", DASH, DASH, DASH, DASH, DASH, "20:00", DASH],
    ["הדלקת נרות", DASH, DASH, DASH, DASH, DASH, "19:07", DASH],
    ["ערבית", DASH, DASH, DASH, DASH, DASH, "19:50", DASH]
  ]);
});

test("where the sun does not set, its times are dashes and rows timed from it go", () => {
  const doc = board({
    settings: { city: "custom", lat: 66, lon: 25, tz: "Europe/Helsinki", israel: false }
  });
  const w = Core.week(Core.normalize(doc), FRI);
  assert.deepEqual([w.candle, w.out], [DASH, DASH]);
  const body = sheet(doc).body;
  const strip = unescape(/<div class="wk-shab">[\s\S]*?<\/div><\/div>/.exec(body)[0]);
  assert.ok(strip.includes("הדלקת נרות" + DASH), strip);
  // A row counted from a time that is missing all week (the sunset, candle
  // lighting, the end of Shabbat) has no time on any day, and is left out
  // as the board leaves it out of every day's list.
  assert.deepEqual(texts(body, 0), [
    ["שחרית", ...six("06:30"), "08:00"],
    ["ערבית", "20:00", "20:00", "20:00", "20:00", "20:00", DASH, DASH]
  ]);
  assert.deepEqual(
    texts(body, 1).find((r) => r[0] === "שקיעה"),
    ["שקיעה", ...Array(7).fill(DASH)]
  );
});

test("the day notes are in their day's head", () => {
  // Hanukkah, with Rosh Chodesh Tevet on Tuesday and Wednesday.
  const head = tableOf(sheet(Core.blank(), "2024-12-31").body, 0)[0].cells.slice(1);
  const notes = head.map((c) => (c.text.match(/(ראש חודש|חנוכה)/g) || []).join("+"));
  assert.deepEqual(notes, ["חנוכה", "חנוכה", "ראש חודש+חנוכה", "ראש חודש+חנוכה", "חנוכה", "", ""]);
  for (let i = 0; i < 7; i++) {
    const day = Cal.addDays("2024-12-29", i);
    for (const note of Cal.dayNote(day, true)) assert.ok(head[i].text.includes(note), note);
  }
});

test("at most six announcements, those shown from the day printed to Shabbat", () => {
  const slides = [
    { id: "a", title: "מודעה א" },
    { id: "b", title: "עד שני", to: "2025-06-16" },
    { id: "c", title: "כבויה", on: false },
    { id: "d", title: "רק בשבת", days: "6" },
    { id: "e", title: "", text: "" },
    { id: "f", title: "רק בשני", days: "1" },
    { id: "g", title: "מודעה ג", text: "טקסט\nשני", sub: "שורה קטנה" },
    { id: "h", title: "מחר", from: "2025-06-19" },
    { id: "i", title: "בערב", t1: "20:00", t2: "22:00" },
    { id: "j", title: "שבוע הבא", from: "2025-06-22" },
    { id: "k", title: "עוד אחת" },
    { id: "l", title: "ועוד אחת" }
  ];
  const titles = (date) =>
    [...sheet(board({ slides }), date).body.matchAll(/<div class="wk-title[^"]*">([^<]*)</g)].map(
      (m) => m[1]
    );
  assert.deepEqual(titles(WED), ["מודעה א", "רק בשבת", "מודעה ג", "מחר", "בערב", "עוד אחת"]);
  // Printed on Monday the one that ends that day and the Monday one count.
  assert.deepEqual(titles("2025-06-16"), [
    "מודעה א",
    "עד שני",
    "רק בשבת",
    "רק בשני",
    "מודעה ג",
    "מחר"
  ]);
  // The card keeps the kind, the text's line break and the small line.
  const card =
    /<div class="wk-card">(?:(?!<div class="wk-card">)[\s\S])*?מודעה ג[\s\S]*?<\/div><\/div>/.exec(
      sheet(board({ slides: [slides[6]] })).body
    )[0];
  assert.equal(
    card,
    '<div class="wk-card"><div class="wk-kind">📢 הודעה</div><div class="wk-title wk-clamp2">מודעה ג</div>' +
      '<div class="wk-text">טקסט\nשני</div><div class="wk-text2">שורה קטנה</div></div>'
  );
  assert.ok(!/wk-cards/.test(sheet(board({ slides: [] })).body), "no announcements, no section");
});

test("every text of the board reaches the markup escaped", () => {
  const evil = `<img src=x onerror="alert(1)">&'`;
  const doc = board({
    settings: { shul: evil, sub: evil, city: "custom", cname: evil },
    rows: { week: [{ n: evil, v: "06:00", days: "0" }], fri: [], shab: [] },
    slides: [{ title: evil, text: evil, sub: evil }],
    over: { [SAT]: evil }
  });
  const k = sheet(doc);
  const escaped = "&lt;img src=x onerror=&quot;alert(1)&quot;&gt;&amp;&#39;";
  assert.ok(!k.body.includes("<img"), "no picture made of a text");
  assert.ok(!k.body.includes('alert(1)"'), "no attribute made of a text");
  // Name, line, place, row, announcement title, text and line, the reading.
  assert.equal(k.body.split(escaped).length - 1, 8);
  assert.equal(k.title, `לוח השבוע · ${evil} · פרשת ${evil}`);
  // A logo is a media file name, or nothing.
  const logo = (name) => sheet(board({ settings: { logo: name } })).body.match(/<img[^>]*>/g);
  assert.deepEqual(plain(logo("abcdef12.png")), [
    '<img class="wk-logo" alt="" src="/media/abcdef12.png">'
  ]);
  assert.equal(logo('a"b.png'), null);
});

test("the type shrinks for a larger board, the page set denser", () => {
  const long = (s, n) => s.repeat(Math.ceil(n / s.length)).slice(0, n);
  const rows = (n, tag, weekday) =>
    Array.from({ length: n }, (_, j) => ({
      n: long(`${tag} ${j} בבית המדרש הגדול `, 60),
      v: "07:00",
      days: weekday ? "012345" : undefined
    }));
  const largest = board({
    settings: {
      shul: long("בית הכנסת הגדול ", 80),
      sub: long("רחוב הרב ", 120),
      tiles: Core.ZORDER
    },
    rows: { fri: rows(12, "ערב שבת"), shab: rows(12, "שבת"), week: rows(10, "חול", true) },
    slides: Array.from({ length: 60 }, (_, j) => ({
      title: long(`כותרת ${j} `, 80),
      text: long("מודעה ארוכה מאוד ", 400),
      sub: long("שורה ", 80)
    }))
  });
  const blank = sheet(Core.blank());
  const big = sheet(largest, "2024-12-31");
  assert.equal(texts(big.body, 0).length, 35);
  assert.ok(typeSize(blank.css) >= 10, blank.css);
  assert.ok(typeSize(big.css) < typeSize(blank.css));
  assert.ok(typeSize(big.css) >= 5.5);
  assert.match(blank.css, /--pad: 0\.25em; --lines: 5;/);
  assert.match(big.css, /--pad: 0\.1em; --lines: 3;/);
  // In the Word file the tables' type shrinks too, and the name column
  // widens for the long names.
  const prayerTable = (doc) => plain(doc.blocks.find((b) => b.t === "table" && b.head));
  const small = prayerTable(Core.weekDoc(Core.blank(), WED));
  const large = prayerTable(Core.weekDoc(largest, "2024-12-31"));
  const size = (table) => table.rows[1][1].paras[0][0].size;
  assert.ok(size(large) < size(small), `${size(large)} < ${size(small)}`);
  assert.equal(size(large), 7);
  assert.ok(large.widths[0] > small.widths[0], JSON.stringify(large.widths));
  for (const table of [small, large])
    assert.equal(
      table.widths.reduce((a, b) => a + b),
      100
    );
  // The theme's colours come along.
  assert.match(
    sheet(board({ settings: { theme: "wine" } })).css,
    /--a: #6b1530; --g: #f0c04f; --s: #fff0f3;/
  );
});

test("the week printed: the date's, or today's when it is not a date", () => {
  const D = Core.blank();
  const shabbat = (body) => tableOf(body, 0)[0].cells[7].text;
  assert.equal(shabbat(sheet(D, SAT).body), "שבתכ״ה בסיוון21.6");
  assert.equal(shabbat(sheet(D, "2025-06-22").body), "שבתב׳ בתמוז28.6");
  const today = Core.week(D, Core.today()).shabbat;
  for (const date of [undefined, "", "2025-6-1", 20250618, null]) {
    const body = Core.kitParts({ doc: D, date }, ["week"]).body;
    assert.ok(shabbat(body).endsWith(Core.short(today)), String(date));
  }
  // Anything for the data gives a new board's sheet of today's week.
  for (const data of [null, 5, "x", [], { doc: 5, date: {} }]) {
    const k = Core.kitParts(data, ["week"]);
    assert.ok(unescape(k.body).includes("בית הכנסת"), JSON.stringify(data));
  }
});

test("the same week as Word blocks", () => {
  const D = board({ settings: { sub: "רחוב הרב 5" } });
  const doc = plain(Core.weekDoc(D, WED));
  assert.equal(doc.title, "לוח השבוע · בית הכנסת · פרשת שלח");
  assert.equal(doc.credit, "הופק בתוכנת Melvora · נבנה ע״י פרדלו");
  const runs = (block) => (block.runs || []).map((r) => r.text).join("");
  const cellText = (c) => c.paras.map((p) => p.map((r) => r.text).join("")).join("|");
  assert.deepEqual(
    doc.blocks.map((b) => b.t),
    ["h1", "p", "p", "p", "p", "table", "h2", "table", "h2", "table", "h2", "p", "p"]
  );
  assert.deepEqual(doc.blocks.slice(0, 5).map(runs), [
    "בית הכנסת",
    "רחוב הרב 5",
    "ירושלים",
    "פרשת שלח · מברכים חודש תמוז",
    "י״ט בסיוון – כ״ה בסיוון תשפ״ה · 15.6 – 21.6.2025"
  ]);
  assert.deepEqual(doc.blocks[5].rows[0].map(cellText), [
    "הדלקת נרות|19:07",
    "צאת השבת|20:31",
    "רבנו תם|21:00"
  ]);
  const prayers = doc.blocks[7];
  assert.equal(prayers.head, true);
  assert.equal(
    prayers.widths.reduce((a, b) => a + b),
    100
  );
  assert.deepEqual(prayers.rows[0].map(cellText), [
    "",
    "ראשון|י״ט בסיוון|15.6",
    "שני|כ׳ בסיוון|16.6",
    "שלישי|כ״א בסיוון|17.6",
    "רביעי|כ״ב בסיוון|18.6",
    "חמישי|כ״ג בסיוון|19.6",
    "שישי|כ״ד בסיוון|20.6",
    "שבת|כ״ה בסיוון|21.6"
  ]);
  assert.deepEqual(
    prayers.rows.slice(1).map((r) => r.map(cellText)),
    texts(sheet(D).body, 0)
  );
  // Friday and Shabbat shaded with the theme's tint, the other days not.
  for (const row of prayers.rows.slice(1))
    assert.deepEqual(
      row.map((c) => c.shade || ""),
      ["", "", "", "", "", "", "EEF3FF", "EEF3FF"]
    );
  assert.deepEqual(
    doc.blocks[9].rows.slice(1).map((r) => r.map(cellText)),
    texts(sheet(D).body, 1)
  );
  assert.deepEqual(doc.blocks.slice(11).map(runs), [
    "הודעה: ברוכים הבאים",
    "נא לשמור על קדושת בית הכנסת ועל השקט בזמן התפילה"
  ]);
  // Every size and width is a whole number, as the Word writer reads them.
  const numbers = JSON.stringify(doc).match(/"(size|w|h|space|widths)":\[?[\d.,]+/g) || [];
  for (const n of numbers) assert.doesNotMatch(n, /\./, n);

  // A logo given by the editor goes above the name; without one, nothing.
  const logo = { img: "data:image/png;base64,iVBORw0KGgo=", w: 60, h: 40 };
  const withLogo = plain(Core.weekDoc(D, WED, logo));
  assert.deepEqual(withLogo.blocks[0].runs, [logo]);
  assert.equal(withLogo.blocks.length, doc.blocks.length + 1);
  // Its size is in whole points within the writer's bounds.
  const odd = plain(Core.weekDoc(D, WED, { img: logo.img, w: 60.4, h: "x" })).blocks[0].runs[0];
  assert.deepEqual([odd.w, odd.h], [60, 60]);
  for (const bad of [null, {}, { img: "" }, "x"])
    assert.equal(plain(Core.weekDoc(D, WED, bad)).blocks[0].t, "h1");
});
