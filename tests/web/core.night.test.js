// The screen's night and quiet: their settings as cleaned, the hours of the
// night (across midnight, by the evening's weekday) and the minutes of quiet
// after each prayer (past midnight too, candle lighting left out).
"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const { load, plain } = require("./load.js");

const { Core, Cal } = load(["web/engine/cal.js", "web/board/core.js"]);

const NIGHT = { on: false, t1: "23:00", t2: "05:30", days: "0123456" };

function settingsOf(s) {
  return Core.normalize({ settings: s }).settings;
}

test("the night is mended member by member, off unless exactly on", () => {
  const cases = [
    [undefined, NIGHT],
    [null, NIGHT],
    ["23:00", NIGHT],
    [[true], NIGHT],
    [{ on: true }, { ...NIGHT, on: true }],
    // Only true turns it on: a stray value must not dim a screen.
    [{ on: "true" }, NIGHT],
    [{ on: 1 }, NIGHT],
    [
      { t1: "22:15", t2: "06:00" },
      { ...NIGHT, t1: "22:15", t2: "06:00" }
    ],
    [{ t1: "7:30", t2: "24:00" }, NIGHT],
    [{ t1: 1380, t2: null }, NIGHT],
    [{ days: "6543" }, { ...NIGHT, days: "3456" }],
    [{ days: "5a5x9" }, { ...NIGHT, days: "5" }],
    [{ days: "" }, { ...NIGHT, days: "" }],
    [{ days: 4 }, NIGHT],
    [
      { on: true, t1: "bad", t2: "06:15", days: "45", extra: 1 },
      { on: true, t1: "23:00", t2: "06:15", days: "45" }
    ]
  ];
  for (const [raw, want] of cases)
    assert.deepEqual(plain(settingsOf({ night: raw }).night), want, JSON.stringify(raw));
});

test("the quiet minutes: 0 to 120 by the number rule", () => {
  const cases = [
    [undefined, 0],
    [30, 30],
    ["45", 45],
    [7.5, 7.5],
    [500, 120],
    [-5, 0],
    ["", 0],
    ["abc", 0],
    [{}, 0]
  ];
  for (const [raw, want] of cases)
    assert.equal(settingsOf({ quiet: raw }).quiet, want, JSON.stringify(raw));
});

// Dates of the week of 20 June 2025: 18 is a Wednesday, 19 a Thursday, 20 a
// Friday, 21 Shabbat and 22 a Sunday.
test("the weekdays of the dates used below", () => {
  assert.deepEqual(
    ["2025-06-18", "2025-06-19", "2025-06-20", "2025-06-21", "2025-06-22"].map(Cal.wd),
    [3, 4, 5, 6, 0]
  );
});

test("the night: its hours, across midnight by the evening's weekday", () => {
  const night = (n) => ({ night: { on: true, ...n } });
  const thursday = night({ t1: "23:00", t2: "05:30", days: "4" });
  const every = night({ t1: "23:00", t2: "05:30", days: "" });
  const early = night({ t1: "00:30", t2: "05:30", days: "5" });
  const cases = [
    // [settings, date, time, dimmed, why]
    [thursday, "2025-06-19", "22:59", false, "before the start"],
    [thursday, "2025-06-19", "23:00", true, "at the start"],
    [thursday, "2025-06-19", "23:59", true, "before midnight"],
    [thursday, "2025-06-20", "00:00", true, "Thursday's night after midnight, on Friday"],
    [thursday, "2025-06-20", "05:29", true, "the last minute"],
    [thursday, "2025-06-20", "05:30", false, "the end is not included"],
    [thursday, "2025-06-20", "23:30", false, "Friday's evening is not ticked"],
    [thursday, "2025-06-21", "02:00", false, "the small hours of Friday's night"],
    [thursday, "2025-06-19", "02:00", false, "the small hours of Wednesday's night"],
    [thursday, "2025-06-19", "12:00", false, "midday"],
    [every, "2025-06-18", "23:30", true, "an empty list of days is every night"],
    [every, "2025-06-22", "03:00", true, "every night, after midnight"],
    [night({ days: "6" }), "2025-06-22", "01:00", true, "Shabbat's night runs into Sunday"],
    [night({ days: "6" }), "2025-06-21", "01:00", false, "the small hours of Friday's night"],
    [early, "2025-06-20", "01:00", true, "a night after midnight belongs to its own date"],
    [early, "2025-06-19", "01:00", false, "not on Thursday"],
    [early, "2025-06-20", "00:29", false, "before its start"],
    [night({ t1: "23:00", t2: "23:00" }), "2025-06-19", "23:00", false, "equal hours: no night"],
    [night({ t1: "23:00", t2: "23:00" }), "2025-06-19", "03:00", false, "equal hours: no night"],
    [night({ t1: "13:00", t2: "15:00", days: "6" }), "2025-06-21", "14:00", true, "by day"],
    [{ night: { t1: "23:00", t2: "05:30" } }, "2025-06-19", "23:30", false, "not switched on"],
    [{ night: { on: true } }, "2025-06-19", "23:30", true, "settings not cleaned: the defaults"],
    [{ night: { on: true, t1: "x" } }, "2025-06-19", "22:30", false, "a bad start is 23:00"],
    [thursday, "19.6.2025", "23:30", false, "no date"],
    [{}, "2025-06-19", "23:30", false, "no night member"],
    [null, "2025-06-19", "23:30", false, "no settings"]
  ];
  for (const [settings, date, time, want, why] of cases)
    assert.equal(Core.nightAt(settings, date, Cal.toMin(time)), want, `${date} ${time}: ${why}`);
  assert.equal(Core.nightAt(every, "2025-06-19", undefined), false, "no minute");
});

test("the quiet: from a prayer's time for the set minutes", () => {
  const day = (...times) => ({ list: times.map((t, i) => ({ n: "תפילה " + i, t })) });
  const morning = day("06:30", "13:00", "13:20");
  const late = day("20:00", "23:55");
  const after = day("06:30");
  const cases = [
    // [day view, quiet, time, day before, quiet?, why]
    [morning, 0, "06:30", null, false, "quiet 0 is off"],
    [morning, 30, "06:29", null, false, "before the prayer"],
    [morning, 30, "06:30", null, true, "at its time"],
    [morning, 30, "06:59", null, true, "the last minute"],
    [morning, 30, "07:00", null, false, "the end is not included"],
    [morning, 30, "13:45", null, true, "the later of two close prayers"],
    [morning, 30, "13:50", null, false, "after both"],
    [morning, 500, "08:29", null, true, "clamped to 120"],
    [morning, 500, "08:30", null, false, "clamped to 120"],
    [morning, "", "06:30", null, false, "an emptied field is 0"],
    [late, 10, "23:54", null, false, "before the late prayer"],
    [late, 10, "23:55", null, true, "at the late prayer"],
    [late, 10, "23:59", null, true, "before midnight"],
    [after, 10, "00:00", late, true, "past midnight, from the day before"],
    [after, 10, "00:04", late, true, "the last minute, the day after"],
    [after, 10, "00:05", late, false, "over, the day after"],
    [after, 10, "00:02", null, false, "without the day before nothing is known of it"],
    [after, 10, "06:35", late, true, "the day's own prayers still count"],
    [day("—", "x"), 30, "00:00", null, false, "entries without a time"],
    [{}, 30, "06:30", null, false, "no list"],
    [null, 30, "06:30", undefined, false, "no day view"]
  ];
  for (const [view, quiet, time, before, want, why] of cases)
    assert.equal(
      Core.quietAt(view, { quiet }, Cal.toMin(time), before),
      want,
      `${time}, quiet ${quiet}: ${why}`
    );
  assert.equal(Core.quietAt(morning, { quiet: 30 }, "06:30"), false, "no minute");
});

// A real Friday in Jerusalem: candle lighting at 19:07, the Friday evening
// row counted from it (+10, rounded up to 19:20), morning prayers at 06:30.
test("on a real Friday candle lighting brings no quiet, the evening service does", () => {
  const doc = Core.normalize({ settings: { quiet: 20 } });
  const friday = Core.day(doc, "2025-06-20");
  assert.deepEqual(
    plain(friday.list.map((e) => e.t)),
    ["06:30", "19:07", "19:20"],
    "the day's list as this test expects it"
  );
  const cases = [
    ["06:40", true],
    ["19:07", false],
    ["19:15", false],
    ["19:20", true],
    ["19:39", true],
    ["19:40", false]
  ];
  for (const [time, want] of cases)
    assert.equal(Core.quietAt(friday, doc.settings, Cal.toMin(time)), want, time);
});
