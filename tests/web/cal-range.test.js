// Whole-schedule rules that must hold in every year, in Israel and abroad,
// checked over three centuries of Hebrew years.
"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const { load, plain } = require("./load.js");

const { Cal } = load();
const FIRST = 5660;
const LAST = 5960;
const LENGTHS = [353, 354, 355, 383, 384, 385];

function utcDay(text) {
  const [y, m, d] = text.split("-").map(Number);
  return new Date(Date.UTC(y, m - 1, d));
}

function weekday(text) {
  return utcDay(text).getUTCDay();
}

function daysBetween(a, b) {
  return Math.round((utcDay(b) - utcDay(a)) / 86400000);
}

// The Tishrei Shabbatot before Sukkot that read וילך or האזינו: two when
// Rosh Hashana falls on a Monday or a Tuesday, one otherwise.
function slotsOfYearStarting(rh) {
  const w = weekday(rh);
  return w === 1 || w === 2 ? 2 : 1;
}

function checkYear(Y, israel) {
  const where = `${Y} ${israel ? "Israel" : "abroad"}`;
  const yr = Cal.year(Y);
  const sched = Cal.schedule(Y, israel);
  const shabbatot = plain(yr.days).filter((t) => weekday(t) === 6);
  const at = (m, d) => Cal.dateOf(yr, m, d);

  const bereshit = shabbatot.find((t) => !(Cal.hd(t).m === "תשרי" && Cal.hd(t).d <= 23));
  const fromBereshit = shabbatot.filter((t) => t >= bereshit);
  const readings = fromBereshit.map((t) => plain(sched[t]));
  readings.forEach((r, i) =>
    assert.ok(r !== undefined, `${where}: ${fromBereshit[i]} has no reading`)
  );
  assert.equal(
    Object.keys(sched).length,
    shabbatot.length,
    `${where}: every Shabbat and nothing else`
  );

  const read = readings.filter(Array.isArray).flat();
  const oneSlot = slotsOfYearStarting(yr.next) === 1;
  const expected = Array.from({ length: oneSlot ? 52 : 51 }, (_, i) => i);
  assert.deepEqual(read, expected, `${where}: portions in order, each once`);
  const last = plain(sched[shabbatot[shabbatot.length - 1]]);
  assert.deepEqual(last, oneSlot ? [50, 51] : [50], `${where}: last Shabbat`);

  const slots = shabbatot.filter((t) => {
    const h = Cal.hd(t);
    return h.m === "תשרי" && h.d >= 3 && h.d <= 14 && h.d !== 10;
  });
  const slotReadings = slots.map((t) => plain(sched[t]));
  assert.deepEqual(
    slotReadings,
    slots.length === 2 ? [[51], [52]] : [[52]],
    `${where}: Tishrei slots`
  );
  assert.equal(slots.length, slotsOfYearStarting(yr.rh), `${where}: number of Tishrei slots`);

  const bamidbar = fromBereshit.find((t) => Array.isArray(sched[t]) && sched[t][0] === 33);
  assert.ok(bamidbar < at("סיוון", 6), `${where}: במדבר before Shavuot`);
  const nineAv = at("אב", 9);
  const devarim = fromBereshit.filter((t) => t <= nineAv).pop();
  assert.deepEqual(
    plain(sched[devarim]),
    [43],
    `${where}: דברים on the last Shabbat on or before 9 Av`
  );
}

test("every year has a possible length and starts on a possible weekday", () => {
  for (let Y = FIRST; Y <= LAST; Y++) {
    const yr = Cal.year(Y);
    assert.ok(LENGTHS.includes(yr.days.length), `${Y}: ${yr.days.length} days`);
    assert.equal(yr.days.length, daysBetween(yr.rh, yr.next), `${Y}: days run from rh to next`);
    assert.equal(yr.leap, yr.days.length > 380, `${Y}: leap`);
    assert.ok(
      [1, 2, 4, 6].includes(weekday(yr.rh)),
      `${Y}: Rosh Hashana on weekday ${weekday(yr.rh)}`
    );
    assert.equal(Cal.year(Y + 1).rh, yr.next, `${Y}: next is the next year's start`);
  }
});

// The platform's own answer for a date text, with the month names the engine
// uses.
const hebrew = new Intl.DateTimeFormat("he-u-ca-hebrew", {
  day: "numeric",
  month: "long",
  year: "numeric",
  timeZone: "UTC"
});
function platformDate(text) {
  const parts = Object.fromEntries(
    hebrew.formatToParts(utcDay(text)).map((p) => [p.type, p.value])
  );
  const m = parts.month
    .replace(/^ב/, "")
    .replace(/^חשון$/, "חשוון")
    .replace(/^סיון$/, "סיוון");
  return { y: Number(parts.year), m, d: Number(parts.day) };
}

test("the Hebrew date of every day of the years built is the platform's", () => {
  const { Cal: fresh } = load();
  for (let Y = FIRST; Y <= LAST; Y++) fresh.year(Y);
  for (let Y = FIRST; Y <= LAST; Y++) {
    for (const t of fresh.year(Y).days) {
      const h = fresh.hd(t);
      const want = platformDate(t);
      if (h.y !== want.y || h.m !== want.m || h.d !== want.d) {
        assert.deepEqual(plain(h), want, t);
      }
    }
  }
});

for (const israel of [false, true]) {
  test(`schedules of ${FIRST} to ${LAST} ${israel ? "in Israel" : "abroad"}`, () => {
    for (let Y = FIRST; Y <= LAST; Y++) checkYear(Y, israel);
  });
}
