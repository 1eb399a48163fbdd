// Robustness: any JSON value, however damaged, gives a working board. Random
// values (nested, of wrong kinds, with huge texts and prototype member names)
// are cleaned without an exception into a document that cleaning leaves as it
// is, and no member name of the input reaches Object.prototype.
"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const vm = require("node:vm");
const { load } = require("./load.js");

const ctx = load(["web/engine/cal.js", "web/board/core.js", "web/board/sheet.js"]);
const { Core } = ctx;
// The built-ins of the scripts' own realm.
const CTX = vm.runInContext("({ Object: Object, Array: Array, JSON: JSON })", ctx);
const CTX_JSON = CTX.JSON;

// A small seeded generator, so that a failure can be run again.
function random(seed) {
  let a = seed >>> 0;
  return function () {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const PROTO_KEYS = [
  "__proto__",
  "constructor",
  "prototype",
  "toString",
  "valueOf",
  "hasOwnProperty",
  "__defineGetter__",
  "isPrototypeOf"
];
const SETTINGS_KEYS = [
  "shul",
  "sub",
  "city",
  "cname",
  "lat",
  "lon",
  "tz",
  "israel",
  "candle",
  "outMode",
  "outMin",
  "rt",
  "round5",
  "theme",
  "tiles",
  "daf",
  "wz",
  "secs",
  "showSec",
  "ticker",
  "tickSpeed",
  "night",
  "quiet",
  "showPray",
  "showZ",
  "showShab",
  "prayTitle",
  "layout",
  "logo",
  "mediaSecs",
  "remote"
];
const ENTRY_KEYS = [
  "n",
  "mode",
  "v",
  "z",
  "o",
  "days",
  "id",
  "k",
  "title",
  "text",
  "sub",
  "on",
  "from",
  "to",
  "t1",
  "t2",
  "file",
  "name",
  "pdf",
  "secs",
  "r",
  "c",
  "l",
  "key",
  "rev"
];
const DOC_KEYS = ["v", "settings", "rows", "slides", "media", "over", "fri", "shab", "week"];
const KEYS = PROTO_KEYS.concat(SETTINGS_KEYS, ENTRY_KEYS, DOC_KEYS, [
  "2025-06-21",
  "2025-06-21x",
  "",
  "0",
  "length"
]);
const TEXTS = [
  "",
  " ",
  "rel",
  "fixed",
  "custom",
  "min",
  "deg",
  "jerusalem",
  "london",
  "Asia/Tokyo",
  "Europe/Moscow",
  "green",
  "slides",
  "media",
  "none",
  "pray",
  "zmanim",
  "z",
  "line",
  "candle",
  "out",
  "netz",
  "chatzot",
  "08:00",
  "23:59",
  "24:00",
  "7:30",
  "2025-06-21",
  "2025-02-31",
  "9999-99-99",
  "0000-00-00",
  "abcdef.png",
  "abcdef.pdf",
  "photo.JPG",
  "abcd1234",
  "k".repeat(12),
  "0123456",
  "60a6 1",
  "NaN",
  "1e309",
  "-0",
  " 5 ",
  "0x1f",
  "\u0000",
  "😀",
  "\uD800",
  "<script>'\"&",
  "ש".repeat(90)
].concat(PROTO_KEYS);
// Huge texts, as JSON, far longer than any member may keep.
const HUGE = ["x", "😀", "ש", "5"].map((c, i) => JSON.stringify(c.repeat(5000 * (i + 1))));

function generator(seed) {
  const rnd = random(seed);
  const pick = (xs) => xs[Math.floor(rnd() * xs.length)];
  const int = (n) => Math.floor(rnd() * n);

  function text() {
    const r = rnd();
    if (r < 0.6) return pick(TEXTS);
    return Array.from({ length: int(12) }, () => String.fromCharCode(int(0x3000))).join("");
  }

  function number() {
    return (
      pick([0, -0, 1, -1, 7.5, 60, 600, 1e9, 1e308, -1e308, 5e-324, 31.778, -300, 301]) *
      (rnd() < 0.2 ? -1 : 1)
    );
  }

  // A JSON text of a random value; objects are written member by member,
  // so that "__proto__" becomes an ordinary own member when parsed.
  function json(depth) {
    const r = rnd();
    if (depth <= 0 || r < 0.35) {
      const s = rnd();
      if (s < 0.1) return "null";
      if (s < 0.2) return rnd() < 0.5 ? "true" : "false";
      if (s < 0.45) return JSON.stringify(number());
      if (s < 0.452) return pick(HUGE);
      return JSON.stringify(text());
    }
    if (r < 0.55)
      return "[" + Array.from({ length: int(6) }, () => json(depth - 1)).join(",") + "]";
    return object(depth, KEYS, int(9));
  }

  function object(depth, keys, count) {
    const members = [];
    for (let i = 0; i < count; i++)
      members.push(JSON.stringify(pick(keys)) + ":" + json(depth - 1));
    return "{" + members.join(",") + "}";
  }

  function list(depth, keys, max) {
    const n = rnd() < 0.1 ? max + int(20) : int(6);
    return (
      "[" +
      Array.from({ length: n }, () =>
        rnd() < 0.8 ? object(depth, keys, int(12)) : json(depth)
      ).join(",") +
      "]"
    );
  }

  // Mostly the shape of a document, with random values in its places.
  function doc() {
    const slot = (s) => (rnd() < 0.8 ? s : json(3));
    const members = [
      '"v":' + json(1),
      '"settings":' + slot(object(3, SETTINGS_KEYS.concat(PROTO_KEYS), 10 + int(25))),
      '"rows":' +
        slot(
          "{" +
            ["fri", "shab", "week", "__proto__"]
              .map((k) => JSON.stringify(k) + ":" + slot(list(3, ENTRY_KEYS, 12)))
              .join(",") +
            "}"
        ),
      '"slides":' + slot(list(3, ENTRY_KEYS.concat(PROTO_KEYS), 60)),
      '"media":' + slot(list(3, ENTRY_KEYS.concat(PROTO_KEYS), 40)),
      '"over":' + slot(object(2, KEYS.concat(["2025-07-05", "2025-07-12"]), int(10))),
      '"__proto__":' + json(2)
    ];
    return "{" + members.filter(() => rnd() < 0.85).join(",") + "}";
  }

  return { json, doc, text, rnd, pick };
}

// What Object.prototype and Array.prototype hold, in both realms.
function prototypes() {
  const protos = [Object.prototype, Array.prototype, CTX.Object.prototype, CTX.Array.prototype];
  return protos.map((p) =>
    Reflect.ownKeys(p).map((k) => [String(k), Object.getOwnPropertyDescriptor(p, k).value])
  );
}

function withoutIds(d) {
  return JSON.stringify(d, (k, v) => (k === "id" ? "" : v));
}

// Every object of a cleaned document is a plain object or list of its realm.
function plainThroughout(v, where) {
  if (v === null || typeof v !== "object") return;
  const proto = Object.getPrototypeOf(v);
  assert.ok(
    proto === CTX.Object.prototype || proto === CTX.Array.prototype,
    "prototype changed at " + where
  );
  for (const k of Object.keys(v)) plainThroughout(v[k], where + "." + k);
}

// Every text of a cleaned document is whole text: no half of a surrogate
// pair, which JSON would store as an escape such as \ud800.
function wholeTexts(v, where) {
  if (typeof v === "string") assert.ok(v.isWellFormed(), "a lone surrogate at " + where);
  if (v === null || typeof v !== "object") return;
  for (const k of Object.keys(v)) {
    assert.ok(k.isWellFormed(), "a lone surrogate in a member name at " + where);
    wholeTexts(v[k], where + "." + k);
  }
}

function checkShape(d) {
  assert.deepEqual(Object.keys(d), ["v", "settings", "rows", "slides", "media", "over"]);
  assert.equal(d.v, 1);
  assert.deepEqual(Object.keys(d.settings), SETTINGS_KEYS);
  assert.deepEqual(Object.keys(d.rows), ["fri", "shab", "week"]);
  assert.ok(d.rows.fri.length <= 12 && d.rows.shab.length <= 12 && d.rows.week.length <= 10);
  assert.ok(d.slides.length <= 60 && d.media.length <= 40 && Object.keys(d.over).length <= 500);
  for (const x of d.slides.concat(d.media))
    assert.ok(typeof x.id === "string" && x.id.length >= 1 && x.id.length <= 40);
  for (const m of d.media) assert.match(m.file, /^[a-z0-9]{6,40}\.(jpg|png|webp|gif|pdf)$/);
  for (const [k, t] of Object.entries(d.over))
    assert.ok(Core.okDate(k) && typeof t === "string" && t.length <= 60);
  for (const k of ["shul", "sub", "cname", "ticker", "prayTitle", "logo"])
    assert.equal(typeof d.settings[k], "string");
  for (const k of ["lat", "lon", "candle", "outMin", "secs", "tickSpeed", "quiet", "mediaSecs"])
    assert.ok(Number.isFinite(d.settings[k]));
  const night = d.settings.night;
  assert.deepEqual(Object.keys(night), ["on", "t1", "t2", "days"]);
  assert.equal(typeof night.on, "boolean");
  assert.ok(Core.okTime(night.t1) && Core.okTime(night.t2));
  assert.match(night.days, /^0?1?2?3?4?5?6?$/);
}

// Hand-made damage: prototype members at every level and texts of a million
// code units.
const BIG = JSON.stringify("ש".repeat(1e6));
const FIXED = [
  '{"__proto__":{"polluted":1},"settings":{"__proto__":{"shul":"x","polluted":1},"constructor":{"prototype":{"polluted":1}}}}',
  '{"rows":{"__proto__":[{"n":"x"}],"fri":{"__proto__":[]}},"over":{"__proto__":"x","constructor":"y","2025-06-21":{"__proto__":"z"}}}',
  '{"slides":[{"__proto__":{"title":"x"},"constructor":{"name":"y"}}],"media":[{"file":"abcdef.png","__proto__":{"pdf":true}}]}',
  '{"settings":{"shul":' +
    BIG +
    ',"ticker":' +
    BIG +
    ',"tiles":[' +
    BIG +
    ']},"over":{"2025-06-21":' +
    BIG +
    "}," +
    '"slides":[{"title":' +
    BIG +
    ',"text":' +
    BIG +
    ',"days":' +
    BIG +
    '}],"rows":{"week":[{"days":' +
    BIG +
    "}]}}"
];

test("cleaning random values never throws and is stable", () => {
  const before = prototypes();
  const g = generator(20250620);
  for (let i = 0; i < 500 + FIXED.length; i++) {
    const text = i < FIXED.length ? FIXED[i] : i % 3 === 0 ? g.json(5) : g.doc();
    const v = (i % 2 ? CTX_JSON : JSON).parse(text);
    const where = "case " + i + ": " + text.slice(0, 200);
    const d = Core.normalize(v);
    checkShape(d);
    plainThroughout(d, "document");
    wholeTexts(d, "document");
    // Cleaning a clean document changes nothing, and neither does storing it.
    assert.deepStrictEqual(Core.normalize(d), d, where);
    const stored = JSON.stringify(d);
    assert.equal(JSON.stringify(Core.normalize(CTX_JSON.parse(stored))), stored, where);
    // Cleaning the same value twice differs only in the ids it makes.
    assert.equal(withoutIds(Core.normalize(v)), withoutIds(d), where);
  }
  assert.deepEqual(prototypes(), before);
  assert.equal({}.polluted, undefined);
  assert.equal(vm.runInContext("({}).polluted", ctx), undefined);
  const d = Core.normalize(CTX_JSON.parse(FIXED[0]));
  assert.equal(d.settings.shul, "בית הכנסת", "a member under __proto__ is not a setting");
  assert.equal(Core.normalize(CTX_JSON.parse(FIXED[2])).slides[0].title, "");
  assert.equal(Core.normalize(CTX_JSON.parse(FIXED[2])).media[0].pdf, false);
  assert.deepEqual(Object.keys(Core.normalize(CTX_JSON.parse(FIXED[1])).over), []);
});

test("every operation accepts random values", () => {
  const before = prototypes();
  const g = generator(5785);
  const dates = [
    "2025-06-20",
    "2025-02-31",
    "0000-00-00",
    "9999-99-99",
    "1900-01-01",
    "2025-06-21"
  ];
  for (let i = 0; i < 200; i++) {
    const a = CTX_JSON.parse(g.json(4));
    const b = CTX_JSON.parse(g.json(3));
    const docText = g.doc();
    const raw = CTX_JSON.parse(docText);
    const D = Core.normalize(raw);
    const s = i % 4 === 0 ? g.pick(dates) : "2025-06-" + String(15 + (i % 14));
    const where = "case " + i + ": " + docText.slice(0, 200);
    for (const doc of [raw, D]) {
      const day = Core.day(doc, s);
      for (const e of day.list) assert.ok(Core.okTime(e.t), where);
      const w = Core.week(doc, s);
      assert.equal(typeof w.time(a, i % 9), "string");
      assert.equal(typeof w.time(b, a), "string");
      Core.liveSlides(doc, s, b);
      Core.liveMedia(doc, s, i * 7);
      Core.exportRemote(doc);
      // The weekly sheet of any board, date and logo.
      const k = Core.kitParts({ doc: doc, date: s }, ["week"]);
      for (const part of ["title", "css", "body"]) assert.equal(typeof k[part], "string", where);
      assert.ok(Array.isArray(Core.weekDoc(doc, s, a).blocks), where);
    }
    const applied = Core.applyRemote(D, a);
    assert.equal(JSON.stringify(Core.normalize(applied)), JSON.stringify(applied), where);
    Core.applyRemote(raw, a);
    assert.equal(typeof Core.liveAt(a, s, b), "boolean");
    // A date or minute of any kind, against entries that have a schedule.
    for (const x of D.slides.concat(D.media, [
      Core.slide({ from: "2025-01-01", to: "2025-12-31", days: "1", t1: "08:00" })
    ])) {
      assert.equal(typeof Core.liveAt(x, b, a), "boolean", where);
    }
    Core.liveSlides(D, a, b);
    for (const f of [
      Core.row,
      Core.slide,
      Core.media,
      Core.layoutOf,
      Core.place,
      Core.cityOf,
      Core.esc,
      Core.str,
      Core.short,
      Core.shortY,
      Core.okDate,
      Core.okTime,
      Core.unpack,
      Core.kitParts,
      Core.today
    ])
      f(a, b);
    assert.equal(typeof Core.num(a, 0, 10, 5), "number");
  }
  assert.deepEqual(prototypes(), before);
});
