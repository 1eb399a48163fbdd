// Civil date texts, Hebrew dates, Hebrew numerals and year records.
"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const { load, plain } = require("./load.js");

const { Cal } = load();

test("pad gives two digits below 10", () => {
  for (const [n, want] of [
    [0, "00"],
    [5, "05"],
    [9, "09"],
    [10, "10"],
    [31, "31"]
  ]) {
    assert.equal(Cal.pad(n), want, `pad(${n})`);
  }
});

test("ymd writes a Date's local calendar day; parse reads local midnight", () => {
  assert.equal(Cal.ymd(new Date(2024, 9, 7, 23, 59)), "2024-10-07");
  assert.equal(Cal.ymd(new Date(2025, 0, 1, 0, 0)), "2025-01-01");
  const t = Cal.parse("2024-3-5");
  assert.deepEqual(
    [t.getFullYear(), t.getMonth(), t.getDate(), t.getHours(), t.getMinutes()],
    [2024, 2, 5, 0, 0]
  );
  assert.equal(Cal.ymd(Cal.parse("2025-06-20")), "2025-06-20");
});

test("text that is not a date gives empty answers", () => {
  for (const bad of ["", "2025/06/20", "20-06-2025", "tomorrow", null, undefined, 20250620, {}]) {
    assert.ok(Number.isNaN(Cal.parse(bad).getTime()), `parse(${bad})`);
    assert.equal(Cal.addDays(bad, 1), "", `addDays(${bad})`);
    assert.equal(Cal.wd(bad), -1, `wd(${bad})`);
    assert.deepEqual(plain(Cal.hd(bad)), { y: 0, m: "", d: 0 }, `hd(${bad})`);
    assert.equal(Cal.heb(bad, true), "", `heb(${bad})`);
    assert.equal(Cal.shabbatOf(bad), "", `shabbatOf(${bad})`);
  }
  assert.equal(Cal.ymd(new Date(NaN)), "");
  assert.equal(Cal.ymd("2025-06-20"), "");
  assert.equal(Cal.hd(Object.create(null)).d, 0);
});

test("addDays counts calendar days across month, year and summer-time changes", () => {
  const cases = [
    ["2024-12-31", 1, "2025-01-01"],
    ["2025-01-01", -1, "2024-12-31"],
    ["2024-02-28", 1, "2024-02-29"],
    ["2023-02-28", 1, "2023-03-01"],
    ["2024-03-28", 3, "2024-03-31"], // Israel's clocks go forward on 29 March 2024
    ["2024-03-09", 2, "2024-03-11"], // and California's on 10 March 2024
    ["2024-10-26", 2, "2024-10-28"], // Israel's clocks go back on 27 October 2024
    ["2024-11-02", 2, "2024-11-04"],
    ["2024-01-01", 366, "2025-01-01"],
    ["2024-3-5", 0, "2024-03-05"],
    ["2024-03-05", 1.4, "2024-03-06"],
    ["2024-03-05", "x", "2024-03-05"]
  ];
  for (const [s, n, want] of cases) assert.equal(Cal.addDays(s, n), want, `addDays(${s}, ${n})`);
});

test("wd and shabbatOf follow weeks from Sunday to Shabbat", () => {
  const cases = [
    ["2024-10-06", 0, "2024-10-12"],
    ["2024-10-07", 1, "2024-10-12"],
    ["2025-06-20", 5, "2025-06-21"],
    ["2025-06-21", 6, "2025-06-21"],
    ["1994-12-31", 6, "1994-12-31"],
    ["2024-12-29", 0, "2025-01-04"]
  ];
  for (const [s, w, sh] of cases) {
    assert.equal(Cal.wd(s), w, `wd(${s})`);
    assert.equal(Cal.shabbatOf(s), sh, `shabbatOf(${s})`);
  }
});

test("hd gives the Hebrew year, the full month name and the day", () => {
  const cases = [
    ["2023-09-16", 5784, "תשרי", 1],
    ["2024-10-03", 5785, "תשרי", 1],
    ["2024-10-07", 5785, "תשרי", 5],
    ["2024-11-15", 5785, "חשוון", 14],
    ["2024-02-10", 5784, "אדר א׳", 1],
    ["2024-02-23", 5784, "אדר א׳", 14],
    ["2024-03-24", 5784, "אדר ב׳", 14],
    ["2025-03-14", 5785, "אדר", 14],
    ["2025-06-02", 5785, "סיוון", 6],
    ["2025-08-03", 5785, "אב", 9],
    ["2025-09-22", 5785, "אלול", 29],
    ["1994-12-31", 5755, "טבת", 28]
  ];
  for (const [s, y, m, d] of cases) assert.deepEqual(plain(Cal.hd(s)), { y, m, d }, `hd(${s})`);
  assert.deepEqual(plain(Cal.hd("2024-3-24")), plain(Cal.hd("2024-03-24")));
});

test("gem writes numbers in Hebrew letters without the thousands", () => {
  const cases = [
    [1, "א׳"],
    [5, "ה׳"],
    [10, "י׳"],
    [11, "י״א"],
    [15, "ט״ו"],
    [16, "ט״ז"],
    [19, "י״ט"],
    [20, "כ׳"],
    [29, "כ״ט"],
    [30, "ל׳"],
    [115, "קט״ו"],
    [116, "קט״ז"],
    [400, "ת׳"],
    [900, "תת״ק"],
    [5000, "׳"],
    [0, "׳"],
    [5770, "תש״ע"],
    [5784, "תשפ״ד"],
    [5785, "תשפ״ה"]
  ];
  for (const [n, want] of cases) assert.equal(Cal.gem(n), want, `gem(${n})`);
});

test("heb writes the Hebrew date in words, with or without the year", () => {
  const cases = [
    ["2024-10-07", true, "ה׳ בתשרי תשפ״ה"],
    ["2024-10-07", false, "ה׳ בתשרי"],
    ["2024-03-24", true, "י״ד באדר ב׳ תשפ״ד"],
    ["2024-11-15", false, "י״ד בחשוון"],
    ["2025-06-10", false, "י״ד בסיוון"],
    ["2025-02-13", true, "ט״ו בשבט תשפ״ה"]
  ];
  for (const [s, withYear, want] of cases)
    assert.equal(Cal.heb(s, withYear), want, `heb(${s}, ${withYear})`);
});

test("year records: start, next start, length and leap", () => {
  const cases = [
    [5755, "1994-09-06", "1995-09-25", 384, true],
    [5784, "2023-09-16", "2024-10-03", 383, true],
    [5785, "2024-10-03", "2025-09-23", 355, false],
    [5786, "2025-09-23", "2026-09-12", 354, false]
  ];
  for (const [Y, rh, next, length, leap] of cases) {
    const yr = Cal.year(Y);
    assert.deepEqual(
      [yr.Y, yr.rh, yr.next, yr.days.length, yr.leap],
      [Y, rh, next, length, leap],
      `year(${Y})`
    );
    assert.equal(yr.days[0], rh);
    assert.equal(yr.days[length - 1], Cal.addDays(next, -1));
    assert.equal(yr.at["תשרי|1"], rh);
  }
  assert.equal(Cal.year("5785"), Cal.year(5785), "the record is cached and shared");
});

test("year of a value that is no year number is empty", () => {
  for (const bad of ["x", NaN, undefined, {}]) {
    const yr = Cal.year(bad);
    assert.deepEqual([yr.rh, yr.next, yr.days.length, yr.leap], ["", "", 0, false], `year(${bad})`);
    assert.deepEqual(plain(Cal.schedule(bad, false)), {}, `schedule(${bad})`);
  }
});

test("dateOf finds a day by month and day, or nothing", () => {
  const y84 = Cal.year(5784);
  const y85 = Cal.year(5785);
  const y86 = Cal.year(5786);
  const cases = [
    [y84, "אדר", 14, "2024-03-24"], // a leap year's Adar is the second one
    [y84, "אדר ב׳", 14, "2024-03-24"],
    [y84, "אדר א׳", 14, "2024-02-23"],
    [y84, "אדר א׳", 30, "2024-03-10"],
    [y85, "אדר", 14, "2025-03-14"],
    [y85, "אדר א׳", 14, null],
    [y84, "חשוון", 30, null], // 5784 is a deficient year
    [y84, "כסלו", 30, null],
    [y85, "חשוון", 30, "2024-12-01"], // 5785 is a complete year
    [y85, "כסלו", 30, "2024-12-31"],
    [y86, "חשוון", 30, null], // 5786 is a regular year
    [y86, "כסלו", 30, "2025-12-20"],
    [y85, "טבת", 30, null],
    [y85, "תשרי", 31, null],
    [y85, "Tishri", 1, null],
    [null, "תשרי", 1, null],
    [{}, "תשרי", 1, null]
  ];
  for (const [y, m, d, want] of cases)
    assert.equal(Cal.dateOf(y, m, d), want, `dateOf(${y && y.Y}, ${m}, ${d})`);
});
