// The board document: the tables' invariants, the cleaning of every kind of
// member, the place, the shown-or-not test and the remote exchange.
"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const { load, plain } = require("./load.js");

const { Core } = load(["web/engine/cal.js", "web/board/core.js"]);

const WELCOME_TITLE = "ברוכים הבאים";

// Settings after cleaning a document whose settings hold `s`.
function settingsOf(s) {
  return Core.normalize({ settings: s }).settings;
}

test("tables hang together", () => {
  const keys = Core.CITIES.map((c) => c.key);
  assert.equal(new Set(keys).size, 40, "place keys are unique");
  assert.deepEqual(
    plain(Core.CITIES.map((c) => c.israel)),
    Array(24).fill(true).concat(Array(16).fill(false))
  );
  for (const c of Core.CITIES)
    assert.ok(Core.TZS.includes(c.tz), c.key + " has a zone a custom place may use too");
  assert.equal(Core.TZS.length, 16);
  assert.deepEqual(plain(Object.keys(Core.ZL)), plain(Core.ZORDER));
  assert.equal(Core.ZORDER.length, 13);
  for (const k of Core.RELWEEK) assert.ok(k in Core.REL);
  // Every base other than candle lighting and the end of Shabbat is a time
  // of the day, so a row can be timed from the day's formatted times.
  for (const k of Object.keys(Core.REL))
    if (k !== "candle" && k !== "out") assert.ok(Core.ZORDER.includes(k), k);
  assert.deepEqual(plain(Object.keys(Core.KINDS)), ["msg", "mazal", "shiur", "ilui", "thanks"]);
  assert.equal(Core.KINDS.ilui.sign, "🕯\uFE0F");
  assert.deepEqual(plain(Object.keys(Core.ZONES)), ["pray", "zmanim", "slides", "media", "none"]);
  assert.deepEqual(plain(Object.keys(Core.THEMES)), [
    "blue",
    "green",
    "wine",
    "purple",
    "brown",
    "black"
  ]);
  for (const t of Object.values(Core.THEMES))
    for (const c of [t.a, t.g, t.s, t.t]) assert.match(c, /^#[0-9a-f]{6}$/);
  assert.equal(Core.DL.length, 7);
  assert.equal(Core.DAYS[6], "שבת");
  assert.deepEqual(plain(Core.cityOf("jerusalem")), {
    key: "jerusalem",
    name: "ירושלים",
    lat: 31.778,
    lon: 35.235,
    tz: "Asia/Jerusalem",
    israel: true,
    candle: 40
  });
  assert.equal(Core.cityOf("la").name, "לוס אנג'לס");
  for (const k of ["custom", "constructor", "__proto__", "", null, 5])
    assert.equal(Core.cityOf(k), null, String(k));
});

test("the number rule: browser conversion, clamped, not rounded", () => {
  const cases = [
    // [value, expected] for secs: 5 to 60, default 12
    ["", 5],
    ["   ", 5],
    [undefined, 12],
    [75, 60],
    [7.5, 7.5],
    [" 20 ", 20],
    ["abc", 12],
    ["12abc", 12],
    [null, 5],
    [false, 5],
    [true, 5],
    [{}, 12],
    ["1e1", 10],
    ["Infinity", 12],
    [-3, 5],
    [Number.NaN, 12]
  ];
  for (const [v, want] of cases) {
    const s = v === undefined ? {} : { secs: v };
    assert.equal(settingsOf(s).secs, want, JSON.stringify(v));
    assert.equal(Core.num(v, 5, 60, 12), want, "num " + JSON.stringify(v));
  }
  assert.equal(settingsOf({ candle: "abc" }).candle, 40);
  assert.equal(settingsOf({ candle: "" }).candle, 0);
  assert.equal(settingsOf({ candle: "18" }).candle, 18);
  assert.equal(settingsOf({ lat: 80 }).lat, 66);
  assert.equal(settingsOf({ lon: -200 }).lon, -180);
  assert.equal(settingsOf({ outMin: 5 }).outMin, 15);
  assert.equal(settingsOf({ tickSpeed: 1000 }).tickSpeed, 200);
  assert.equal(settingsOf({ mediaSecs: 0 }).mediaSecs, 3);
});

test("flags are on unless exactly false", () => {
  for (const [v, want] of [
    [undefined, true],
    [false, false],
    [0, true],
    ["false", true],
    [null, true],
    [true, true]
  ]) {
    const s = settingsOf(
      v === undefined
        ? {}
        : { israel: v, rt: v, round5: v, showSec: v, showPray: v, showZ: v, showShab: v }
    );
    for (const k of ["israel", "rt", "round5", "showSec", "showPray", "showZ", "showShab"])
      assert.equal(s[k], want, k + " " + v);
  }
});

test("texts are cut in UTF-16 code units; non-texts are empty", () => {
  const s = settingsOf({
    shul: "ש".repeat(100),
    ticker: "x".repeat(700),
    cname: 7,
    prayTitle: ["t"]
  });
  assert.equal(s.shul, "ש".repeat(80));
  assert.equal(s.ticker.length, 600);
  assert.equal(s.cname, "");
  assert.equal(s.prayTitle, "");
  for (const shul of ["", 5, null]) assert.equal(settingsOf({ shul }).shul, "בית הכנסת");
  assert.equal(Core.str("abc"), "abc");
  assert.equal(Core.str("x".repeat(300)).length, 200);
  assert.equal(Core.str("x".repeat(300), 0).length, 200);
  assert.equal(Core.str(12, 3), "");
});

// A pair of UTF-16 surrogates is one character; either half alone is not
// text at all, and JSON writes it as an escape such as \ud83d.
const PAIR = "😀";
const HIGH = "\uD83D";
const LOW = "\uDE00";

test("texts are cut at whole characters and lose lone surrogates", () => {
  const cases = [
    // [text, limit, kept]
    ["abcdef", 3, "abc"],
    ["abc", 5, "abc"],
    ["שלום עולם", 4, "שלום"],
    ["a" + PAIR + "b", 4, "a" + PAIR + "b"],
    ["a" + PAIR + "b", 3, "a" + PAIR],
    // A pair that would straddle the limit is left out whole.
    ["ab" + PAIR, 3, "ab"],
    ["ab" + PAIR, 4, "ab" + PAIR],
    ["a" + PAIR.repeat(100), 120, "a" + PAIR.repeat(59)],
    ["a" + PAIR.repeat(150), undefined, "a" + PAIR.repeat(99)],
    [PAIR, 1, ""],
    // Lone halves are dropped wherever they are, and take no room.
    ["a" + HIGH + "b", 5, "ab"],
    ["a" + LOW + "b", 5, "ab"],
    ["ab" + HIGH, 5, "ab"],
    ["ab" + LOW, 5, "ab"],
    [LOW + "ab", 5, "ab"],
    [LOW + HIGH, 5, ""],
    [HIGH + HIGH + LOW, 5, PAIR],
    [HIGH + "abcd", 3, "abc"],
    ["ab" + HIGH + PAIR, 4, "ab" + PAIR],
    // Combining marks are characters of their own and stay as they are.
    ["e\u0301x", 2, "e\u0301"],
    ["e\u0301", 1, "e"],
    ["בְּרָכָה", 8, "בְּרָכָה"],
    ["בְּרָכָה", 3, "בְּ"],
    ["🕯\uFE0F!", 3, "🕯\uFE0F"]
  ];
  for (const [text, max, want] of cases) {
    const got = Core.str(text, max);
    assert.equal(got, want, JSON.stringify([text, max]));
    assert.ok(got.isWellFormed(), JSON.stringify([text, max]) + " is whole text");
  }
});

test("every text the board keeps is cut at whole characters", () => {
  // An odd start puts each limit (all even) inside a pair, and a lone half
  // ends every text.
  const text = "a" + PAIR.repeat(400) + HIGH;
  const cut = (max) => text.slice(0, max - 1);
  const D = Core.normalize({
    settings: { shul: text, sub: text, city: "custom", cname: text, ticker: text, prayTitle: text },
    rows: { fri: [{ n: text }], shab: [{ n: text }], week: [{ n: text }] },
    slides: [{ id: text, title: text, text, sub: text }],
    media: [{ id: text, file: "abcdef.png", name: text }],
    over: { "2025-06-21": text }
  });
  const S = D.settings;
  const kept = [
    ["settings.shul", S.shul, 80],
    ["settings.sub", S.sub, 120],
    ["settings.cname", S.cname, 40],
    ["settings.ticker", S.ticker, 600],
    ["settings.prayTitle", S.prayTitle, 40],
    ["rows.fri", D.rows.fri[0].n, 60],
    ["rows.shab", D.rows.shab[0].n, 60],
    ["rows.week", D.rows.week[0].n, 60],
    ["slide.id", D.slides[0].id, 40],
    ["slide.title", D.slides[0].title, 80],
    ["slide.text", D.slides[0].text, 400],
    ["slide.sub", D.slides[0].sub, 80],
    ["media.id", D.media[0].id, 40],
    ["media.name", D.media[0].name, 80],
    ["over", D.over["2025-06-21"], 60],
    ["place", Core.place(S).name, 40],
    ["applyRemote ticker", Core.applyRemote(D, { ticker: text }).settings.ticker, 600],
    ["place of settings not cleaned", Core.place({ city: "custom", cname: text }).name, 40]
  ];
  for (const [where, got, max] of kept) assert.equal(got, cut(max), where);
  assert.doesNotMatch(
    JSON.stringify(D),
    /\\ud[89a-f]/i,
    "the stored document holds no escaped half"
  );
});

test("places, zones and themes take their defaults when unknown", () => {
  const custom = settingsOf({
    city: "custom",
    cname: "קיבוץ",
    lat: 29.55,
    lon: 34.95,
    tz: "Europe/Paris",
    israel: false
  });
  assert.deepEqual(
    [custom.city, custom.lat, custom.lon, custom.tz, custom.israel],
    ["custom", 29.55, 34.95, "Europe/Paris", false]
  );
  assert.deepEqual(plain(Core.place(custom)), {
    name: "קיבוץ",
    lat: 29.55,
    lon: 34.95,
    tz: "Europe/Paris",
    israel: false
  });
  assert.equal(Core.place({ city: "custom" }).name, "המקום שלי");
  assert.equal(
    Core.place({ city: "custom" }).israel,
    true,
    "a missing flag keeps the customs of Israel"
  );
  // A place of the table ignores the custom members.
  assert.deepEqual(
    plain(
      Core.place({ city: "london", cname: "x", lat: 1, lon: 2, tz: "Asia/Jerusalem", israel: true })
    ),
    { name: "לונדון", lat: 51.507, lon: -0.128, tz: "Europe/London", israel: false }
  );
  for (const city of ["nowhere", "constructor", "__proto__", "Haifa", 3])
    assert.equal(settingsOf({ city }).city, "jerusalem", String(city));
  assert.equal(settingsOf({ city: "haifa" }).city, "haifa");
  assert.equal(settingsOf({ tz: "Asia/Tokyo" }).tz, "Asia/Jerusalem");
  assert.equal(settingsOf({ tz: "America/Sao_Paulo" }).tz, "America/Sao_Paulo");
  assert.equal(settingsOf({ theme: "toString" }).theme, "blue");
  assert.equal(settingsOf({ theme: "wine" }).theme, "wine");
  assert.equal(settingsOf({ outMode: "min" }).outMode, "min");
  assert.equal(settingsOf({ outMode: "MIN" }).outMode, "deg");
  assert.deepEqual(plain(settingsOf({ wz: [1, 2] }).wz), []);
});

test("tiles keep known keys in their order, duplicates included", () => {
  assert.deepEqual(
    plain(settingsOf({ tiles: ["tzeit", "bogus", "netz", "tzeit", "rt", "constructor", 5] }).tiles),
    ["tzeit", "netz", "tzeit"]
  );
  assert.deepEqual(plain(settingsOf({ tiles: [] }).tiles), []);
  const def = [
    "alot",
    "misheyakir",
    "netz",
    "shmaMGA",
    "shmaGRA",
    "tfilaGRA",
    "chatzot",
    "minchaG",
    "plag",
    "shkia",
    "tzeit"
  ];
  assert.deepEqual(plain(settingsOf({ tiles: "netz" }).tiles), def);
  assert.deepEqual(plain(settingsOf({}).tiles), def);
  // Each document gets its own list.
  const a = Core.blank(),
    b = Core.blank();
  a.settings.tiles.push("netz");
  assert.equal(b.settings.tiles.length, 11);
});

test("the daily page is shown as a line of the times, in the reading line, or not at all", () => {
  for (const [v, want] of [
    ["z", "z"],
    ["line", "line"],
    ["", ""],
    [undefined, ""],
    ["Z", ""],
    ["line ", ""],
    ["zmanim", ""],
    ["toString", ""],
    ["__proto__", ""],
    [1, ""],
    [true, ""],
    [null, ""],
    [["z"], ""],
    [{ daf: "z" }, ""]
  ])
    assert.equal(settingsOf({ daf: v }).daf, want, JSON.stringify(v));
  assert.equal(settingsOf({}).daf, "", "a board from before the setting keeps it off");
  assert.equal(Core.normalize({ settings: { daf: "line" } }).settings.daf, "line");
});

test("logo and media file names", () => {
  const logos = [
    ["abcdef.png", "abcdef.png"],
    ["a1b2c3d4.webp", "a1b2c3d4.webp"],
    ["abcde.png", ""],
    ["ABCDEF.png", ""],
    ["abcdef.gif", ""],
    ["abcdef.pdf", ""],
    ["a".repeat(41) + ".jpg", ""],
    ["../abcdef.png", ""],
    ["abcdef.png ", ""],
    [5, ""]
  ];
  for (const [v, want] of logos) assert.equal(settingsOf({ logo: v }).logo, want, String(v));
  const media = (file) => Core.media({ file });
  assert.deepEqual([media("abcdef.pdf").file, media("abcdef.pdf").pdf], ["abcdef.pdf", true]);
  assert.deepEqual([media("abcdef.gif").file, media("abcdef.gif").pdf], ["abcdef.gif", false]);
  assert.equal(
    Core.media({ file: "abcdef.png", pdf: true }).pdf,
    false,
    "pdf follows the file, not the input"
  );
  assert.equal(media("photo.JPG").file, "");
  assert.equal(media("abc.jpg").file, "");
});

test("the layout rule", () => {
  const cases = [
    [
      { r: "slides", c: "slides", l: "slides" },
      { r: "none", c: "slides", l: "none" }
    ],
    [
      { r: "pray", c: "none", l: "zmanim" },
      { r: "pray", c: "slides", l: "zmanim" }
    ],
    [
      { r: "media", c: "zmanim", l: "media" },
      { r: "media", c: "zmanim", l: "none" }
    ],
    [
      { r: "none", c: "pray", l: "none" },
      { r: "none", c: "pray", l: "none" }
    ],
    [
      { r: "zmanim", c: "media", l: "zmanim" },
      { r: "zmanim", c: "media", l: "none" }
    ],
    [
      { r: "bogus", c: 5, l: "constructor" },
      { r: "pray", c: "slides", l: "zmanim" }
    ],
    [{ r: "slides" }, { r: "none", c: "slides", l: "zmanim" }],
    [{ l: "pray" }, { r: "pray", c: "slides", l: "none" }],
    [null, { r: "pray", c: "slides", l: "zmanim" }]
  ];
  for (const [v, want] of cases) {
    assert.deepEqual(plain(Core.layoutOf(v)), want, JSON.stringify(v));
    assert.deepEqual(plain(settingsOf({ layout: v }).layout), want);
  }
});

test("remote link", () => {
  const ok = { id: "abcd1234", key: "k".repeat(10) };
  const cases = [
    [Object.assign({}, ok, { rev: -5 }), { id: "abcd1234", key: "kkkkkkkkkk", rev: 0 }],
    [Object.assign({}, ok, { rev: "12" }), { id: "abcd1234", key: "kkkkkkkkkk", rev: 12 }],
    [
      Object.assign({}, ok, { rev: 2e9, extra: 1 }),
      { id: "abcd1234", key: "kkkkkkkkkk", rev: 1e9 }
    ],
    [ok, { id: "abcd1234", key: "kkkkkkkkkk", rev: 0 }],
    [{ id: "ABCDEFGH", key: ok.key }, null],
    [{ id: "abcd123", key: ok.key }, null],
    [{ id: "a".repeat(17), key: ok.key }, null],
    [{ id: ok.id, key: "k".repeat(9) }, null],
    [{ id: ok.id, key: "k".repeat(41) }, null],
    [{ id: 12345678, key: 1234567890 }, null],
    ["abcd1234", null],
    [[ok], null],
    [undefined, null]
  ];
  for (const [v, want] of cases)
    assert.deepEqual(plain(settingsOf({ remote: v }).remote), want, JSON.stringify(v));
});

test("prayer rows", () => {
  const wk = (x) => Core.row(x, true);
  const fs = (x) => Core.row(x, false);
  assert.deepEqual(plain(fs({})), { n: "", mode: "fixed", v: "", z: "shkia", o: 0 });
  assert.deepEqual(plain(wk(null)), {
    n: "",
    mode: "fixed",
    v: "",
    z: "shkia",
    o: 0,
    days: "01234"
  });
  const days = [
    ["0123456", "012345"],
    [123, "01234"],
    ["", ""],
    ["5 4 4x9", "544"],
    ["0011223344", "001122"],
    [null, "01234"]
  ];
  for (const [v, want] of days) assert.equal(wk({ days: v }).days, want, JSON.stringify(v));
  assert.equal(wk({ z: "candle" }).z, "shkia");
  assert.equal(wk({ z: "out" }).z, "shkia");
  assert.equal(wk({ z: "chatzot" }).z, "chatzot");
  assert.equal(fs({ z: "candle" }).z, "candle");
  assert.equal(fs({ z: "out" }).z, "out");
  assert.equal(fs({ z: "rt" }).z, "shkia");
  assert.equal(fs({ z: "constructor" }).z, "shkia");
  assert.equal(fs({ mode: "REL" }).mode, "fixed");
  assert.equal(fs({ mode: "rel" }).mode, "rel");
  for (const [v, want] of [
    ["07:30", "07:30"],
    ["7:30", ""],
    ["24:00", ""],
    ["23:59", "23:59"],
    ["12:60", ""],
    [730, ""]
  ]) {
    assert.equal(fs({ v }).v, want, String(v));
  }
  assert.equal(fs({ o: 500 }).o, 300);
  assert.equal(fs({ o: "-400" }).o, -300);
  assert.equal(fs({ o: 2.5 }).o, 2.5);
});

test("announcements and picture entries", () => {
  for (const [v, want] of [
    ["60a6 1", "016"],
    ["", ""],
    ["6543210", "0123456"],
    ["789", ""],
    [5, "0123456"]
  ]) {
    assert.equal(Core.slide({ days: v }).days, want, JSON.stringify(v));
    assert.equal(Core.media({ file: "abcdef.png", days: v }).days, want);
  }
  const s = Core.slide({
    k: "constructor",
    from: "2025-1-1",
    to: "2025-02-31",
    t1: "9:00",
    t2: "21:30",
    on: 0
  });
  assert.deepEqual(
    [s.k, s.from, s.to, s.t1, s.t2, s.on],
    ["msg", "", "2025-02-31", "", "21:30", true]
  );
  assert.equal(Core.slide({ k: "ilui" }).k, "ilui");
  assert.equal(Core.slide({ id: "x".repeat(50) }).id, "x".repeat(40));
  const fresh = [Core.slide({}).id, Core.slide({ id: "" }).id, Core.slide({ id: 7 }).id];
  for (const id of fresh) assert.match(id, /^[0-9a-z]{5,}$/);
  assert.equal(new Set(fresh).size, 3, "fresh ids differ");
  assert.deepEqual(plain(Object.keys(Core.slide({}))), [
    "id",
    "k",
    "title",
    "text",
    "sub",
    "on",
    "from",
    "to",
    "days",
    "t1",
    "t2"
  ]);
  const m = Core.media({ file: "abcdef.jpg", secs: 700 });
  assert.deepEqual(plain(Object.keys(m)), [
    "id",
    "file",
    "name",
    "pdf",
    "on",
    "from",
    "to",
    "days",
    "t1",
    "t2",
    "secs"
  ]);
  assert.equal(m.secs, 600);
  assert.equal(Core.media({ file: "abcdef.jpg", secs: "" }).secs, 0);
});

test("the new document", () => {
  const d = plain(Core.blank());
  const id = d.slides[0].id;
  assert.match(id, /^[0-9a-z]{5,}$/);
  const fixed = (n, v) => ({ n, mode: "fixed", v, z: "shkia", o: 0 });
  const rel = (n, z, o) => ({ n, mode: "rel", v: "", z, o });
  assert.deepEqual(d.rows, {
    fri: [rel("מנחה וקבלת שבת", "candle", 10)],
    shab: [fixed("שחרית", "08:00"), rel("מנחה", "shkia", -40), rel("ערבית מוצאי שבת", "out", 0)],
    week: [
      Object.assign(fixed("שחרית", "06:30"), { days: "012345" }),
      Object.assign(rel("מנחה", "shkia", -15), { days: "01234" }),
      Object.assign(fixed("ערבית", "20:00"), { days: "01234" })
    ]
  });
  assert.deepEqual(d.slides, [
    {
      id,
      k: "msg",
      title: WELCOME_TITLE,
      text: "נא לשמור על קדושת בית הכנסת ועל השקט בזמן התפילה",
      sub: "",
      on: true,
      from: "",
      to: "",
      days: "0123456",
      t1: "",
      t2: ""
    }
  ]);
  assert.deepEqual([d.v, d.media, d.over], [1, [], {}]);
  assert.deepEqual(d.settings, {
    shul: "בית הכנסת",
    sub: "",
    city: "jerusalem",
    cname: "",
    lat: 31.778,
    lon: 35.235,
    tz: "Asia/Jerusalem",
    israel: true,
    candle: 40,
    outMode: "deg",
    outMin: 40,
    rt: true,
    round5: true,
    theme: "blue",
    tiles: [
      "alot",
      "misheyakir",
      "netz",
      "shmaMGA",
      "shmaGRA",
      "tfilaGRA",
      "chatzot",
      "minchaG",
      "plag",
      "shkia",
      "tzeit"
    ],
    daf: "",
    wz: [],
    secs: 12,
    showSec: true,
    ticker: "",
    tickSpeed: 60,
    night: { on: false, t1: "23:00", t2: "05:30", days: "0123456" },
    quiet: 0,
    showPray: true,
    showZ: true,
    showShab: true,
    prayTitle: "",
    layout: { r: "pray", c: "slides", l: "zmanim" },
    logo: "",
    mediaSecs: 10,
    remote: null
  });
  assert.notEqual(Core.blank().slides[0].id, Core.blank().slides[0].id);
});

test("cleaning a document: welcome, lists and their limits", () => {
  for (const v of [null, 5, "text", [1, 2], true, undefined]) {
    const d = Core.normalize(v);
    assert.equal(d.slides.length, 1, String(v));
    assert.equal(d.slides[0].title, WELCOME_TITLE);
  }
  assert.equal(Core.normalize({}).slides[0].title, WELCOME_TITLE);
  assert.equal(Core.normalize({ slides: "x" }).slides[0].title, WELCOME_TITLE);
  assert.deepEqual(plain(Core.normalize({ slides: [] }).slides), []);
  const many = (n, f) => Array.from({ length: n }, (_, i) => f(i));
  const d = Core.normalize({
    v: 7,
    extra: 1,
    settings: { foo: 1 },
    rows: {
      fri: many(15, (i) => ({ n: "f" + i })),
      shab: many(13, () => ({})),
      week: many(11, (i) => ({ n: "w" + i })),
      more: []
    },
    slides: many(70, (i) => ({ title: "t" + i })),
    media: many(45, (i) => ({ file: "picture" + i + ".png" }))
  });
  assert.equal(d.v, 1);
  assert.ok(!("extra" in d) && !("foo" in d.settings) && !("more" in d.rows));
  assert.deepEqual(
    [d.rows.fri.length, d.rows.shab.length, d.rows.week.length, d.slides.length, d.media.length],
    [12, 12, 10, 60, 40]
  );
  assert.deepEqual(
    [d.rows.fri[11].n, d.rows.week[9].n, d.slides[59].title, d.media[39].file],
    ["f11", "w9", "t59", "picture39.png"]
  );
  assert.equal(d.rows.week[0].days, "01234");
  assert.ok(!("days" in d.rows.fri[0]));
  // A list not given keeps the new document's rows.
  const partial = Core.normalize({ rows: { shab: [] } });
  assert.deepEqual(
    [partial.rows.fri.length, partial.rows.shab.length, partial.rows.week.length],
    [1, 0, 3]
  );
  // The first 40 entries are taken, then those without a file dropped.
  const media = Core.normalize({
    media: [{ file: "photo.JPG" }].concat(many(44, (i) => ({ file: "picture" + i + ".png" })))
  }).media;
  assert.equal(media.length, 39);
  assert.equal(media[0].file, "picture0.png");
  assert.deepEqual(plain(Core.normalize({ media: "abcdef.png" }).media), []);
});

test("overrides", () => {
  const over = {};
  for (let i = 0; i < 600; i++) over[1400 + i + "-06-21"] = "פרשה " + i;
  const kept = Core.normalize({ over }).over;
  assert.equal(Object.keys(kept).length, 500);
  assert.equal(kept["1899-06-21"], "פרשה 499");
  assert.ok(!("1900-06-21" in kept));
  const mixed = Core.normalize({
    over: {
      "2025-06-21": "a".repeat(70),
      "2025-06-28": 5,
      "2025-01-01x": "x",
      "2025-7-5": "y",
      "2025-07-12": "",
      "2025-07-19": null,
      __proto__x: "z"
    }
  }).over;
  assert.deepEqual(plain(mixed), { "2025-06-21": "a".repeat(60), "2025-07-12": "" });
  // The limit counts the keys looked at, not the keys kept.
  const bad = {};
  for (let i = 0; i < 10; i++) bad["bad" + i] = "x";
  for (let i = 0; i < 500; i++) bad[1400 + i + "-01-01"] = "x";
  assert.equal(Object.keys(Core.normalize({ over: bad }).over).length, 490);
  assert.deepEqual(plain(Core.normalize({ over: ["x"] }).over), {});
});

test("escaping, dates and times", () => {
  assert.equal(
    Core.esc(`<a href="x">'&'</a>`),
    "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;"
  );
  assert.equal(Core.esc(null), "");
  assert.equal(Core.esc(undefined), "");
  assert.equal(Core.esc(5), "5");
  assert.equal(Core.esc("שלום"), "שלום");
  const dates = [
    ["2025-06-20", true],
    ["2025-02-31", true],
    ["2025-6-20", false],
    ["20250620", false],
    ["2025-06-20 ", false],
    ["", false],
    [20250620, false]
  ];
  for (const [v, want] of dates) assert.equal(Core.okDate(v), want, String(v));
  const times = [
    ["00:00", true],
    ["23:59", true],
    ["24:00", false],
    ["9:30", false],
    ["09:60", false],
    ["09:30:00", false],
    [930, false]
  ];
  for (const [v, want] of times) assert.equal(Core.okTime(v), want, String(v));
  const shorts = [
    ["2025-03-05", "5.3", "5.3.25"],
    ["2025-12-31", "31.12", "31.12.25"],
    ["2009-10-01", "1.10", "1.10.09"],
    ["bad", "", ""]
  ];
  for (const [v, s, sy] of shorts) assert.deepEqual([Core.short(v), Core.shortY(v)], [s, sy], v);
});

test("today is the computer's own date", () => {
  const before = new Date();
  const t = Core.today();
  const after = new Date();
  const local = (d) =>
    [d.getFullYear(), d.getMonth() + 1, d.getDate()]
      .map((n, i) => String(n).padStart(i ? 2 : 4, "0"))
      .join("-");
  assert.ok(t === local(before) || t === local(after), t);
});

test("print page helpers", () => {
  const x = { a: [1] };
  assert.equal(Core.unpack(x), x);
  assert.deepEqual(plain(Core.kitParts(x, ["a"])), { title: "", css: "", body: "" });
});

test("whether an entry is shown", () => {
  const FRI = "2025-06-20",
    SAT = "2025-06-21",
    SUN = "2025-06-22";
  const at = (e, s, m) => Core.liveAt(Core.slide(e), s, m);
  const hm = (t) => Number(t.slice(0, 2)) * 60 + Number(t.slice(3));
  const cases = [
    // [entry, date, time or undefined, shown]
    [{ t1: "22:00", t2: "02:00" }, FRI, "23:30", true],
    [{ t1: "22:00", t2: "02:00" }, FRI, "01:00", true],
    [{ t1: "22:00", t2: "02:00" }, FRI, "12:00", false],
    [{ t1: "22:00", t2: "02:00" }, FRI, "22:00", true],
    [{ t1: "22:00", t2: "02:00" }, FRI, "02:00", false],
    [{ t1: "22:00", t2: "02:00" }, FRI, undefined, true],
    [{ t1: "10:00", t2: "10:00" }, FRI, "10:00", false],
    [{ t1: "10:00", t2: "10:00" }, FRI, "00:00", false],
    [{ t1: "10:00", t2: "10:00" }, FRI, "23:59", false],
    [{ t1: "18:00" }, FRI, "18:00", true],
    [{ t1: "18:00" }, FRI, "23:59", true],
    [{ t1: "18:00" }, FRI, "17:59", false],
    [{ t2: "09:00" }, FRI, "00:00", true],
    [{ t2: "09:00" }, FRI, "08:59", true],
    [{ t2: "09:00" }, FRI, "09:00", false],
    [{}, FRI, "03:00", true],
    [{ from: FRI, to: FRI }, FRI, undefined, true],
    [{ from: FRI, to: FRI }, SAT, undefined, false],
    [{ from: FRI, to: FRI }, "2025-06-19", undefined, false],
    [{ from: SAT, to: FRI }, FRI, undefined, false],
    [{ from: SAT, to: FRI }, SAT, undefined, false],
    [{ from: SAT }, "2026-01-01", undefined, true],
    [{ to: FRI }, "2024-12-31", undefined, true],
    [{ on: false }, FRI, undefined, false],
    [{ days: "5" }, FRI, undefined, true],
    [{ days: "6" }, FRI, undefined, false],
    [{ days: "" }, FRI, undefined, true],
    [{ days: "06" }, SUN, undefined, true],
    // After midnight the weekday is still that of the date given.
    [{ days: "6", t1: "22:00", t2: "02:00" }, SAT, "01:00", true],
    [{ days: "6", t1: "22:00", t2: "02:00" }, SUN, "01:00", false]
  ];
  for (const [e, s, t, want] of cases) {
    assert.equal(at(e, s, t === undefined ? undefined : hm(t)), want, JSON.stringify([e, s, t]));
  }
  assert.equal(
    Core.liveAt(Core.media({ file: "abcdef.png", days: "5", t1: "08:00" }), FRI, hm("09:00")),
    true
  );
  for (const x of [null, "x", 5, []]) assert.equal(Core.liveAt(x, FRI, 600), false);
});

test("live announcements and pictures", () => {
  const D = Core.normalize({
    slides: [
      { title: "a" },
      { text: "b" },
      {},
      { title: "c", on: false },
      { title: "d", days: "6" },
      { sub: "only a small line" }
    ],
    media: [
      { file: "aaaaaa.png" },
      { file: "bbbbbb.pdf", t1: "20:00" },
      { file: "cccccc.jpg", to: "2025-06-19" }
    ]
  });
  assert.deepEqual(plain(Core.liveSlides(D, "2025-06-20", 600).map((x) => x.title || x.text)), [
    "a",
    "b"
  ]);
  assert.deepEqual(plain(Core.liveSlides(D, "2025-06-21", 600).map((x) => x.title || x.text)), [
    "a",
    "b",
    "d"
  ]);
  assert.equal(Core.liveSlides(D, "2025-06-20", 600)[0], D.slides[0], "the document's own entries");
  assert.deepEqual(plain(Core.liveMedia(D, "2025-06-20", 600).map((x) => x.file)), ["aaaaaa.png"]);
  assert.deepEqual(plain(Core.liveMedia(D, "2025-06-20", 1230).map((x) => x.file)), [
    "aaaaaa.png",
    "bbbbbb.pdf"
  ]);
  assert.deepEqual(plain(Core.liveMedia(D, "2025-06-20").map((x) => x.file)), [
    "aaaaaa.png",
    "bbbbbb.pdf"
  ]);
  // An entry without a file never shows, even in a document not cleaned.
  assert.equal(
    Core.liveMedia({ media: [{ file: "" }, { on: true }] }, "2025-06-20", 600).length,
    0
  );
});

test("remote export and apply", () => {
  const D = Core.normalize({
    settings: {
      shul: "אהל משה",
      ticker: "ישן",
      theme: "green",
      city: "haifa",
      remote: { id: "abcd1234", key: "k".repeat(12), rev: 7 }
    },
    rows: { fri: [{ n: "קבלת שבת", v: "19:00" }], shab: [{ n: "שחרית", v: "08:30" }], week: [] },
    slides: [{ id: "s1", title: "מודעה" }],
    media: [{ id: "m1", file: "abcdef.png" }],
    over: { "2025-06-21": "שלח לך" }
  });
  const ex = plain(Core.exportRemote(D));
  assert.deepEqual(Object.keys(ex), ["v", "rows", "slides", "ticker", "over", "shul"]);
  assert.deepEqual(ex, {
    v: 1,
    rows: plain(D.rows),
    slides: plain(D.slides),
    ticker: "ישן",
    over: { "2025-06-21": "שלח לך" },
    shul: "אהל משה"
  });

  const kept = (N) => {
    assert.deepEqual(plain(N.media), plain(D.media));
    const s = plain(N.settings),
      o = plain(D.settings);
    delete s.ticker;
    delete o.ticker;
    assert.deepEqual(s, o);
  };
  const a = Core.applyRemote(D, {
    v: 9,
    shul: "אחר",
    rows: { shab: [{ n: "מנחה", v: "13:30" }] },
    slides: [{ id: "r1", title: "חדש" }]
  });
  kept(a);
  assert.equal(a.settings.ticker, "", "a record without a running line empties it");
  assert.equal(a.settings.shul, "אהל משה");
  assert.deepEqual(plain(a.rows.shab.map((r) => r.n)), ["מנחה"]);
  // Lists the record's rows lack take the new document's rows.
  assert.deepEqual(plain(a.rows.fri.map((r) => r.n)), ["מנחה וקבלת שבת"]);
  assert.equal(a.rows.week.length, 3);
  assert.deepEqual(plain(a.slides.map((x) => x.id)), ["r1"]);
  assert.deepEqual(plain(a.over), plain(D.over));

  const b = Core.applyRemote(D, {
    slides: "x",
    ticker: "ח".repeat(700),
    over: { "2025-06-28": "קרח" },
    rows: null
  });
  kept(b);
  assert.deepEqual(plain(b.slides), plain(D.slides));
  assert.deepEqual(plain(b.rows), plain(D.rows));
  assert.equal(b.settings.ticker, "ח".repeat(600));
  assert.deepEqual(plain(b.over), { "2025-06-28": "קרח" });

  const c = Core.applyRemote(D, { rows: 5 });
  assert.deepEqual(plain(c.rows), plain(Core.blank().rows));

  for (const r of [null, "x", 5, [], undefined]) assert.equal(Core.applyRemote(D, r), D, String(r));
  assert.equal(D.settings.ticker, "ישן", "the board given is not changed");
});
