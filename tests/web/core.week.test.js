// The week and the day: halachic times, Shabbat times, readings and the
// prayer list, checked against published times for Jerusalem, 20-21 June 2025.
"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const { execFile } = require("node:child_process");
const { promisify } = require("node:util");
const { load, plain, root } = require("./load.js");

const { Core } = load(["web/engine/cal.js", "web/board/core.js"]);

const DASH = "\u2014";
const FRI = "2025-06-20";
const SAT = "2025-06-21";

// The prayer list of a day as [name, time] pairs.
function listOf(D, s) {
  return plain(Core.day(D, s).list.map((e) => [e.n, e.t]));
}

function doc(over) {
  return Core.normalize(Object.assign({}, plain(Core.blank()), over));
}

function withSettings(s) {
  const D = Core.blank();
  Object.assign(D.settings, s);
  return D;
}

test("Jerusalem, week of 20 June 2025, new document", () => {
  const D = Core.blank();
  const w = Core.week(D, FRI);
  assert.equal(w.shabbat, SAT);
  assert.deepEqual(plain(w.days.map((d) => d.date)), [
    "2025-06-15",
    "2025-06-16",
    "2025-06-17",
    "2025-06-18",
    "2025-06-19",
    "2025-06-20",
    "2025-06-21"
  ]);
  assert.deepEqual(plain(w.place), {
    name: "ירושלים",
    lat: 31.778,
    lon: 35.235,
    tz: "Asia/Jerusalem",
    israel: true
  });
  assert.deepEqual([w.candle, w.out, w.rt], ["19:07", "20:31", "21:00"]);
  assert.deepEqual([w.parasha, w.fest], ["שלח", false]);
  assert.deepEqual(plain(w.special), ["מברכים חודש תמוז"]);
  assert.equal(w.heb, "כ״ה בסיוון תשפ״ה");
  // Deadlines round down and midday to the nearest minute.
  assert.equal(w.days[5].t.shkia, "19:47");
  assert.equal(w.days[5].t.chatzot, "12:41");
  // The end of Shabbat by the sun is Shabbat's nightfall, rounded up alike.
  assert.equal(w.days[6].t.tzeit, "20:31");
  assert.deepEqual(plain(Object.keys(w.days[3].t)), plain(Core.ZORDER));
  // The weekday row "מנחה" (sunset - 15) on Friday: 19:32, rounded down.
  assert.equal(w.time(D.rows.week[1], 5), "19:30");
  // Every week is computed anew from Sunday to Shabbat, whatever day is asked.
  for (const s of ["2025-06-15", "2025-06-18", SAT]) assert.equal(Core.week(D, s).shabbat, SAT, s);

  assert.deepEqual(listOf(D, FRI), [
    ["שחרית", "06:30"],
    ["הדלקת נרות", "19:07"],
    ["מנחה וקבלת שבת", "19:20"]
  ]);
  assert.deepEqual(plain(Core.day(D, FRI).list.map((e) => e.hl === true)), [false, true, false]);
  assert.deepEqual(listOf(D, SAT), [
    ["שחרית", "08:00"],
    ["מנחה", "19:05"],
    ["ערבית מוצאי שבת", "20:31"]
  ]);
  assert.deepEqual(listOf(D, "2025-06-18"), [
    ["שחרית", "06:30"],
    ["מנחה", "19:30"],
    ["ערבית", "20:00"]
  ]);

  const f = Core.day(D, FRI);
  assert.deepEqual([f.wd, f.heb, plain(f.notes)], [5, "כ״ד בסיוון תשפ״ה", []]);
  assert.deepEqual(plain(f.z.map((z) => z.k)), plain(D.settings.tiles));
  assert.deepEqual(plain(f.z.find((z) => z.k === "chatzot")), {
    k: "chatzot",
    n: "חצות היום",
    t: "12:41"
  });
  assert.deepEqual(plain(f.z.find((z) => z.k === "shkia")), { k: "shkia", n: "שקיעה", t: "19:47" });
  assert.equal(f.w.shabbat, SAT);
});

test("Shabbat settings: end by minutes, candle minutes, round5 off", () => {
  const byMin = withSettings({ outMode: "min", outMin: 40 });
  assert.equal(Core.week(byMin, SAT).out, "20:28");
  assert.deepEqual(listOf(byMin, SAT)[2], ["ערבית מוצאי שבת", "20:28"]);
  assert.equal(Core.week(withSettings({ outMode: "min", outMin: 30 }), SAT).out, "20:18");
  assert.equal(Core.week(withSettings({ candle: 20 }), FRI).candle, "19:27");
  assert.equal(
    Core.week(withSettings({ candle: 20 }), FRI).rt,
    "21:00",
    "Rabbeinu Tam does not depend on the settings"
  );
  assert.equal(Core.week(withSettings({ rt: false }), FRI).rt, "21:00");
  const plainTimes = withSettings({ round5: false });
  assert.deepEqual(listOf(plainTimes, SAT), [
    ["שחרית", "08:00"],
    ["מנחה", "19:07"],
    ["ערבית מוצאי שבת", "20:31"]
  ]);
  assert.deepEqual(listOf(plainTimes, FRI)[2], ["מנחה וקבלת שבת", "19:17"]);
  // Asking again with the first settings gives the first times.
  assert.equal(Core.week(Core.blank(), FRI).candle, "19:07");
  assert.equal(Core.week(Core.blank(), SAT).out, "20:31");
});

test("times counted from a base: five-minute rounding and midnight", () => {
  const rel = (n, z, o) => ({ n, mode: "rel", z, o });
  const rows = {
    fri: [rel("before the end", "out", -10)],
    shab: [
      rel("late", "out", 300),
      rel("before", "out", -3),
      rel("after candles", "candle", 1),
      rel("at candles", "candle", 0)
    ],
    week: []
  };
  const on = doc({ rows });
  // Candle lighting 19:07, end of Shabbat 20:31 (1231 minutes).
  assert.deepEqual(listOf(on, SAT), [
    ["late", "01:35"],
    ["at candles", "19:07"],
    ["after candles", "19:10"],
    ["before", "20:25"]
  ]);
  assert.deepEqual(listOf(on, FRI), [
    ["הדלקת נרות", "19:07"],
    ["before the end", "20:20"]
  ]);
  const off = doc({ rows, settings: { round5: false } });
  assert.deepEqual(listOf(off, SAT), [
    ["late", "01:31"],
    ["at candles", "19:07"],
    ["after candles", "19:08"],
    ["before", "20:28"]
  ]);
  const w = Core.week(on, FRI);
  assert.equal(
    w.time(rel("x", "candle", 0), 1),
    "19:07",
    "candle lighting is the Friday's on any day"
  );
  assert.equal(w.time(rel("x", "out", 0), 0), "20:31");
  assert.equal(
    w.time({ n: "x", mode: "rel", z: "chatzot", o: -300 }, 5),
    "07:40",
    "12:41 - 300 = 07:41, rounded down"
  );
  assert.equal(
    w.time({ n: "x", mode: "fixed", v: "07:10", z: "chatzot", o: 7 }, 5),
    "07:10",
    "a fixed row ignores its base"
  );
  assert.equal(w.time({ n: "x", mode: "fixed" }, 5), DASH);
  assert.equal(w.time(rel("x", "chatzot", 0), 9), DASH, "no such day");
  assert.equal(w.time(rel("x", "chatzot", 0), "length"), DASH);
  assert.equal(w.time(rel("x", "candle", 0), 9), "19:07");
});

test("why: the base a counted time comes from, its offset, and the rounding", () => {
  const rel = (z, o) => ({ n: "x", mode: "rel", z, o });
  const why = (z, from, o, sum, t) => ({ z, from, o, sum, t });
  const on = Core.week(Core.blank(), FRI);
  const off = Core.week(withSettings({ round5: false }), FRI);
  const north = Core.week(withSettings({ city: "custom", lat: 66, lon: 35.235 }), FRI);
  // [week, row, day, what it came from]
  const cases = [
    [on, rel("candle", 10), 5, why("candle", "19:07", 10, "19:17", "19:20")],
    [on, rel("shkia", -15), 5, why("shkia", "19:47", -15, "19:32", "19:30")],
    [on, rel("shkia", -15), 6, why("shkia", "19:47", -15, "19:32", "19:30")],
    // A weekday row's base is that day's: Sunday's sunset is a minute earlier.
    [on, rel("shkia", -15), 0, why("shkia", "19:46", -15, "19:31", "19:30")],
    [on, rel("out", 0), 6, why("out", "20:31", 0, "20:31", "20:31")],
    [on, rel("out", 300), 6, why("out", "20:31", 300, "01:31", "01:35")],
    [on, rel("chatzot", -300), 5, why("chatzot", "12:41", -300, "07:41", "07:40")],
    [on, rel("plag", 3), 5, why("plag", "18:19", 3, "18:22", "18:25")],
    // Candle lighting and the end of Shabbat are the week's, whatever the day.
    [on, rel("candle", 0), 9, why("candle", "19:07", 0, "19:07", "19:07")],
    [on, rel("chatzot", 0), 9, why("chatzot", DASH, 0, DASH, DASH)],
    [on, rel("nonsense", -15), 5, why("shkia", "19:47", -15, "19:32", "19:30")],
    [off, rel("candle", 10), 5, why("candle", "19:07", 10, "19:17", "19:17")],
    [off, rel("shkia", -15), 5, why("shkia", "19:47", -15, "19:32", "19:32")],
    [north, rel("shkia", -15), 5, why("shkia", DASH, -15, DASH, DASH)],
    [north, rel("candle", 10), 5, why("candle", DASH, 10, DASH, DASH)],
    [north, rel("chatzot", 5), 5, why("chatzot", "12:41", 5, "12:46", "12:50")]
  ];
  for (const [w, r, day, want] of cases) {
    const what = `${r.z} ${r.o} on day ${day}`;
    assert.deepEqual(plain(w.why(r, day)), want, what);
    assert.equal(w.time(r, day), want.t, what + ": the time shown is the one explained");
  }
  assert.equal(on.why({ n: "x", mode: "fixed", v: "07:10", z: "shkia", o: -15 }, 5), null);
  assert.equal(on.why({ n: "x", v: "07:10" }, 5), null, "a row without a mode is fixed");
});

test("which rows a day lists, and in what order", () => {
  const D = doc({
    rows: {
      fri: [
        { n: "Fr", v: "18:00" },
        { n: "", v: "17:00" }
      ],
      shab: [{ n: "S", v: "09:00" }],
      week: [
        { n: "B", v: "07:00", days: "3" },
        { n: "A", v: "06:00", days: "0123" },
        { n: "", v: "05:00", days: "012345" },
        { n: "C", v: "07:00", days: "34" },
        { n: "D", v: "", days: "3" },
        { n: "E", v: "05:30", days: "4" },
        { n: "G", v: "12:00", days: "0123456" },
        { n: "H", v: "13:00", days: "" },
        { n: "I", v: "16:00", days: "5" }
      ]
    }
  });
  assert.deepEqual(listOf(D, "2025-06-15"), [
    ["A", "06:00"],
    ["G", "12:00"]
  ]);
  // Equal times keep the order of the rows.
  assert.deepEqual(listOf(D, "2025-06-18"), [
    ["A", "06:00"],
    ["B", "07:00"],
    ["C", "07:00"],
    ["G", "12:00"]
  ]);
  assert.deepEqual(listOf(D, "2025-06-19"), [
    ["E", "05:30"],
    ["C", "07:00"],
    ["G", "12:00"]
  ]);
  assert.deepEqual(listOf(D, FRI), [
    ["G", "12:00"],
    ["I", "16:00"],
    ["Fr", "18:00"],
    ["הדלקת נרות", "19:07"]
  ]);
  assert.deepEqual(listOf(D, SAT), [["S", "09:00"]]);
});

test("a place where the sun does not set", () => {
  // Latitude 66 around the summer solstice; solar noon depends on the
  // longitude only, so Jerusalem's longitude keeps it at 12:41.
  const D = withSettings({
    city: "custom",
    cname: "צפון",
    lat: 66,
    lon: 35.235,
    tz: "Asia/Jerusalem"
  });
  const w = Core.week(D, FRI);
  assert.deepEqual([w.candle, w.out, w.rt], [DASH, DASH, DASH]);
  assert.equal(w.place.name, "צפון");
  for (const d of w.days) {
    for (const k of [
      "alot",
      "misheyakir",
      "netz",
      "shmaGRA",
      "tfilaGRA",
      "minchaG",
      "minchaK",
      "plag",
      "shkia",
      "tzeit"
    ]) {
      assert.equal(d.t[k], DASH, d.date + " " + k);
    }
    assert.equal(d.z.shkia, null);
    assert.ok(Core.okTime(d.t.chatzot), d.date);
  }
  assert.equal(w.days[5].t.chatzot, "12:41");
  assert.deepEqual(listOf(D, FRI), [["שחרית", "06:30"]]);
  assert.deepEqual(listOf(D, SAT), [["שחרית", "08:00"]]);
  assert.deepEqual(listOf(D, "2025-06-18"), [
    ["שחרית", "06:30"],
    ["ערבית", "20:00"]
  ]);
  const byMin = withSettings({ city: "custom", lat: 66, lon: 35.235, outMode: "min" });
  assert.equal(Core.week(byMin, FRI).out, DASH);
  const noon = doc({
    settings: D.settings,
    rows: { week: [{ n: "צהריים", mode: "rel", z: "chatzot", o: 0, days: "5" }] }
  });
  assert.deepEqual(listOf(noon, FRI), [["צהריים", "12:41"]]);
  const z = Core.day(D, FRI).z;
  assert.deepEqual(plain(z.find((e) => e.k === "netz")), { k: "netz", n: "הנץ החמה", t: DASH });
});

test("an override replaces the reading for the whole week", () => {
  // Shabbat 19 April 2025 is 21 Nisan, the seventh day of Pesach.
  const base = Core.blank();
  assert.deepEqual(
    [Core.week(base, "2025-04-16").parasha, Core.week(base, "2025-04-16").fest],
    ["שביעי של פסח", true]
  );
  const D = doc({ over: { "2025-04-19": "שבת מיוחדת" } });
  for (const s of ["2025-04-13", "2025-04-16", "2025-04-19"]) {
    const w = Core.day(D, s).w;
    assert.deepEqual([w.parasha, w.fest], ["שבת מיוחדת", false], s);
  }
  assert.deepEqual(
    [Core.week(D, "2025-04-26").parasha, Core.week(D, "2025-04-26").fest],
    ["שמיני", false]
  );
  const empty = doc({ over: { "2025-04-19": "" } });
  assert.deepEqual(
    [Core.week(empty, "2025-04-16").parasha, Core.week(empty, "2025-04-16").fest],
    ["שביעי של פסח", true]
  );
});

test("the place decides the customs of Israel or abroad", () => {
  const jer = Core.blank();
  const lon = withSettings({ city: "london" });
  // 23 April 2022 (22 Nisan) is the last day of Pesach abroad only.
  assert.deepEqual(
    [Core.week(jer, "2022-04-23").parasha, Core.week(jer, "2022-04-23").fest],
    ["אחרי מות", false]
  );
  assert.deepEqual(
    [Core.week(lon, "2022-04-23").parasha, Core.week(lon, "2022-04-23").fest],
    ["אחרון של פסח", true]
  );
  // 14 April 2025 is 16 Nisan.
  assert.deepEqual(plain(Core.day(jer, "2025-04-14").notes), ["חול המועד", "ספירת העומר: 1"]);
  assert.deepEqual(plain(Core.day(lon, "2025-04-14").notes), ["פסח", "ספירת העומר: 1"]);
  assert.deepEqual(plain(Core.week(jer, "2025-06-27").days[5].notes), ["ראש חודש"]);
  assert.deepEqual(plain(Core.day(jer, "2025-06-26").notes), ["ראש חודש"]);
});

test("a week that changes to summer time", () => {
  // Israel moved its clocks forward early on Friday 28 March 2025.
  const w = Core.week(Core.blank(), "2025-03-26");
  const m = (t) => Number(t.slice(0, 2)) * 60 + Number(t.slice(3));
  const jump = m(w.days[5].t.shkia) - m(w.days[4].t.shkia);
  assert.ok(jump >= 59 && jump <= 62, "sunset moves by about an hour, not " + jump);
  const back = m(w.days[4].t.shkia) - m(w.days[3].t.shkia);
  assert.ok(back >= 0 && back <= 2, String(back));
});

test("tiles chosen for the screen", () => {
  const none = Core.day(withSettings({ tiles: [] }), FRI);
  assert.deepEqual(plain(none.z), []);
  const twice = Core.day(
    Core.normalize({ settings: { tiles: ["chatzot", "shkia", "chatzot"] } }),
    FRI
  );
  assert.deepEqual(plain(twice.z.map((z) => [z.k, z.n, z.t])), [
    ["chatzot", "חצות היום", "12:41"],
    ["shkia", "שקיעה", "19:47"],
    ["chatzot", "חצות היום", "12:41"]
  ]);
});

test("the day carries its page of the Talmud only when the settings show it", () => {
  for (const [daf, s, want] of [
    ["", FRI, ""],
    ["z", FRI, "עבודה זרה ב׳"],
    ["line", FRI, "עבודה זרה ב׳"],
    ["line", SAT, "עבודה זרה ג׳"],
    ["z", "2020-01-04", "נדה ע״ג"],
    ["z", "2020-01-05", "ברכות ב׳"],
    // Before the first cycle there is no page to show.
    ["z", "1923-09-10", ""],
    // A value the cleaning drops is off, also in a document never cleaned.
    ["Z", FRI, ""]
  ])
    assert.equal(Core.day({ settings: { daf } }, s).daf, want, `${daf} ${s}`);
});

test("records handed out are the caller's own", () => {
  const w = Core.week(Core.blank(), FRI);
  w.days[6].t.tzeit = "00:00";
  w.days[6].notes.push("x");
  w.days[6].z.shkia = 0;
  w.special.push("x");
  const again = Core.week(Core.blank(), FRI);
  assert.equal(again.days[6].t.tzeit, "20:31");
  assert.deepEqual(plain(again.days[6].notes), []);
  assert.equal(typeof again.days[6].z.shkia, "number");
  assert.notEqual(again.days[6].z.shkia, 0);
  assert.deepEqual(plain(again.special), ["מברכים חודש תמוז"]);
});

test("a date that is not a date text means today", () => {
  const D = Core.blank();
  const today = Core.day(D, Core.today());
  for (const s of ["x", undefined, 20250620, "2025-6-20"]) {
    const d = Core.day(D, s);
    assert.deepEqual([d.wd, d.heb, d.w.shabbat], [today.wd, today.heb, today.w.shabbat], String(s));
  }
});

test("a document that was never cleaned still gives a board", () => {
  for (const D of [
    null,
    undefined,
    5,
    "x",
    [],
    { settings: 5, rows: 5 },
    { rows: { shab: [null, 5, { n: "x", v: "09:00" }] } }
  ]) {
    const d = Core.day(D, SAT);
    assert.equal(d.w.shabbat, SAT);
    assert.equal(d.w.candle, "19:07");
    assert.ok(Array.isArray(d.list) && d.z.length === 11);
  }
  assert.deepEqual(listOf({ rows: { shab: [null, 5, { n: "x", v: "09:00" }] } }, SAT), [
    ["x", "09:00"]
  ]);
  assert.equal(Core.liveSlides(null, SAT, 0).length, 0);
  assert.equal(Core.liveMedia({ media: 5 }, SAT, 0).length, 0);
});

test("results do not depend on the computer's time zone", async () => {
  // The same days at places on both sides of the world, around summer-time
  // changes, computed in child processes with different local zones.
  const script = `
    const { load } = require(${JSON.stringify(root + "/tests/web/load.js")});
    const { Core } = load(["web/engine/cal.js", "web/board/core.js"]);
    const out = [];
    for (const city of ["jerusalem", "la", "melbourne"]) {
      const D = Core.blank();
      D.settings.city = city;
      for (const s of ["2025-03-28", "2025-04-06", "2025-10-26", "2025-06-20"]) {
        const d = Core.day(D, s);
        out.push([city, s, d.wd, d.heb, d.list, d.z, d.notes, d.w.candle, d.w.out, d.w.rt, d.w.parasha,
          d.w.days.map((x) => [x.date, x.t])]);
      }
    }
    process.stdout.write(JSON.stringify(out));`;
  const run = (tz) =>
    promisify(execFile)(process.execPath, ["-e", script], {
      env: Object.assign({}, process.env, { TZ: tz })
    });
  const runs = (
    await Promise.all(
      ["UTC", "Asia/Jerusalem", "America/Los_Angeles", "Pacific/Kiritimati"].map(run)
    )
  ).map((r) => r.stdout);
  for (const r of runs.slice(1)) assert.equal(r, runs[0]);
  const first = JSON.parse(runs[0]);
  assert.deepEqual(first.find((x) => x[0] === "jerusalem" && x[1] === "2025-06-20")[7], "19:07");
});
