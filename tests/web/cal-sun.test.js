// Sun positions, halachic times and time texts.
"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const { load } = require("./load.js");

const { Cal } = load();

const JERUSALEM = { lat: 31.778, lon: 35.235, tz: "Asia/Jerusalem" };
const LONDON = { lat: 51.507, lon: -0.128, tz: "Europe/London" };
const MELBOURNE = { lat: -37.814, lon: 144.963, tz: "Australia/Melbourne" };
const LOS_ANGELES = { lat: 34.052, lon: -118.244, tz: "America/Los_Angeles" };
const NORTH = { lat: 66, lon: 25, tz: "Europe/Helsinki" };

const KEYS = [
  "alot",
  "misheyakir",
  "netz",
  "shmaMGA",
  "shmaGRA",
  "tfilaMGA",
  "tfilaGRA",
  "chatzot",
  "minchaG",
  "minchaK",
  "plag",
  "shkia",
  "tzeit",
  "rt"
];
const MINUTE = 60000;

// The civil date of a moment on the wall clock of a zone.
function localDate(ms, tz) {
  return new Intl.DateTimeFormat("en-CA", {
    timeZone: tz,
    year: "numeric",
    month: "2-digit",
    day: "2-digit"
  }).format(new Date(ms));
}

test("Jerusalem on 20 June 2025", () => {
  const z = Cal.zmanim("2025-06-20", JERUSALEM);
  assert.deepEqual(Object.keys(z).sort(), [...KEYS].sort());
  const cases = [
    ["netz", "05:34"],
    ["chatzot", "12:41"],
    ["shkia", "19:48"],
    ["tzeit", "20:30"],
    ["rt", "21:00"]
  ];
  for (const [k, want] of cases) assert.equal(Cal.hhmm(z[k], JERUSALEM.tz, ""), want, k);
  for (const k of KEYS) assert.equal(typeof z[k], "number", `${k} exists in Jerusalem`);
});

test("times counted in seasonal hours follow their definitions", () => {
  // A gra hour is a twelfth of sunrise to sunset; an mga hour a twelfth of
  // the two 16.1° points.
  const z = Cal.zmanim("2025-06-20", JERUSALEM);
  const gra = (z.shkia - z.netz) / 12;
  const dusk =
    Cal.sunUTC("2025-06-20", JERUSALEM.lat, JERUSALEM.lon, 16.1, false) * MINUTE +
    Date.UTC(2025, 5, 20);
  const mga = (dusk - z.alot) / 12;
  const cases = [
    ["shmaGRA", z.netz + 3 * gra],
    ["tfilaGRA", z.netz + 4 * gra],
    ["minchaK", z.netz + 9.5 * gra],
    ["plag", z.netz + 10.75 * gra],
    ["minchaG", z.chatzot + gra / 2],
    ["shmaMGA", z.alot + 3 * mga],
    ["tfilaMGA", z.alot + 4 * mga],
    ["rt", z.shkia + 72 * MINUTE]
  ];
  for (const [k, want] of cases) assert.ok(Math.abs(z[k] - want) < 1, `${k}`);
  assert.ok(z.alot < z.misheyakir && z.misheyakir < z.netz && z.shkia < z.tzeit);
});

test("in a Jerusalem December the early mincha is half an hour after noon", () => {
  const z = Cal.zmanim("2025-12-21", JERUSALEM);
  assert.ok((z.shkia - z.netz) / 24 < 30 * MINUTE, "half a seasonal hour is under 30 minutes");
  assert.equal(z.minchaG - z.chatzot, 30 * MINUTE);
});

test("London has no dawn at 16.1° from 4 June to 8 July 2025", () => {
  for (const s of ["2025-06-04", "2025-06-21", "2025-07-08"]) {
    const z = Cal.zmanim(s, LONDON);
    for (const k of ["alot", "shmaMGA", "tfilaMGA"]) {
      assert.equal(z[k], null, `${s} ${k}`);
      assert.equal(Cal.hhmm(z[k], LONDON.tz, ""), "—");
    }
    for (const k of ["netz", "shkia", "shmaGRA", "plag", "misheyakir", "tzeit"]) {
      assert.equal(typeof z[k], "number", `${s} ${k}`);
    }
  }
  for (const s of ["2025-06-03", "2025-07-09"])
    assert.equal(typeof Cal.zmanim(s, LONDON).alot, "number", s);
});

test("at latitude 66 at midsummer the sun does not set: only noon exists", () => {
  const z = Cal.zmanim("2025-06-21", NORTH);
  for (const k of KEYS) {
    if (k === "chatzot") assert.equal(typeof z[k], "number");
    else assert.equal(z[k], null, k);
  }
  assert.equal(Cal.sunUTC("2025-06-21", 66, 25, 0.833, true), null);
});

test("places far from Greenwich keep their own civil date", () => {
  const rise = Cal.sunUTC("2025-01-15", MELBOURNE.lat, MELBOURNE.lon, 0.833, true);
  assert.ok(rise < 0, "Melbourne's sunrise falls on the UTC day before");
  const mel = Cal.zmanim("2025-01-15", MELBOURNE);
  assert.equal(localDate(mel.netz, MELBOURNE.tz), "2025-01-15");
  const melRise = Cal.hhmm(mel.netz, MELBOURNE.tz, "");
  assert.ok(melRise >= "05:45" && melRise <= "06:30", melRise);

  const set = Cal.sunUTC("2025-06-21", LOS_ANGELES.lat, LOS_ANGELES.lon, 0.833, false);
  assert.ok(set > 1440, "Los Angeles's sunset falls on the UTC day after");
  const la = Cal.zmanim("2025-06-21", LOS_ANGELES);
  assert.equal(localDate(la.shkia, LOS_ANGELES.tz), "2025-06-21");
  const laSet = Cal.hhmm(la.shkia, LOS_ANGELES.tz, "");
  assert.ok(laSet >= "20:00" && laSet <= "20:15", laSet);
});

test("a place or date that cannot be used gives no times", () => {
  for (const [s, pl] of [
    ["2025-06-20", null],
    ["2025-06-20", {}],
    ["2025-06-20", { lat: "x", lon: 35 }],
    ["bad", JERUSALEM]
  ]) {
    const z = Cal.zmanim(s, pl);
    for (const k of KEYS) assert.equal(z[k], null, `${s} ${JSON.stringify(pl)} ${k}`);
  }
});

test("hhmm rounds up, down or to the nearest minute in the place's zone", () => {
  const at = (h, m, s, ms = 0) => Date.UTC(2025, 5, 20, h, m, s, ms);
  const cases = [
    [at(10, 30, 30), "UTC", "up", "10:31"],
    [at(10, 30, 30), "UTC", "down", "10:30"],
    [at(10, 30, 30), "UTC", "", "10:31"],
    [at(10, 30, 29, 999), "UTC", "", "10:30"],
    [at(10, 30, 0), "UTC", "up", "10:30"],
    [at(10, 30, 0, 1), "UTC", "up", "10:31"],
    [at(10, 30, 59, 999), "UTC", "down", "10:30"],
    [at(23, 59, 40), "UTC", "", "00:00"],
    [at(10, 30, 0), "Asia/Jerusalem", "", "13:30"], // summer time
    [Date.UTC(2025, 0, 15, 10, 0), "Asia/Jerusalem", "", "12:00"],
    [at(10, 30, 0), "America/Los_Angeles", "", "03:30"],
    [Date.UTC(2025, 0, 15, 0, 5), "Asia/Jerusalem", "", "02:05"],
    [at(10, 30, 0), "Nowhere/Town", "", "—"],
    [at(10, 30, 0), "", "", "—"],
    [at(10, 30, 0), undefined, "", "—"],
    [null, "UTC", "", "—"],
    [undefined, "UTC", "", "—"],
    [NaN, "UTC", "", "—"]
  ];
  for (const [ms, tz, mode, want] of cases)
    assert.equal(Cal.hhmm(ms, tz, mode), want, `${ms} ${tz} ${mode}`);
});

test("toMin reads time texts; anything else is not a number", () => {
  const cases = [
    ["00:00", 0],
    ["07:05", 425],
    ["7:05", 425],
    ["12:41", 761],
    ["23:59", 1439]
  ];
  for (const [t, want] of cases) assert.equal(Cal.toMin(t), want, t);
  for (const bad of ["—", "", "24:00", "12:60", "1205", "12:5", null, 725]) {
    assert.ok(Number.isNaN(Cal.toMin(bad)), `toMin(${bad})`);
  }
});

test("fromMin rounds to the minute and wraps into one day", () => {
  const cases = [
    [0, "00:00"],
    [-10, "23:50"],
    [1440, "00:00"],
    [1450, "00:10"],
    [59.5, "01:00"],
    [59.49, "00:59"],
    [1439.4, "23:59"],
    [1439.5, "00:00"],
    [-1440 * 3 + 61, "01:01"],
    [761, "12:41"],
    [NaN, "—"],
    ["x", "—"]
  ];
  for (const [m, want] of cases) assert.equal(Cal.fromMin(m), want, `fromMin(${m})`);
});
