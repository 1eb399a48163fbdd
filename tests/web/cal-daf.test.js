// The daily page of the Talmud: the page of a day, the cycles' first and last
// days, the first day of every tractate, and the shorter Shekalim of the
// early cycles.
"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const { load, plain } = require("./load.js");

const { Cal } = load();

// The first day of every tractate in the cycle that began on 5 January 2020,
// with its first page and the last page learnt the day before.
const CYCLE14 = [
  ["2020-01-05", "ברכות ב׳", "נדה ע״ג"],
  ["2020-03-08", "שבת ב׳", "ברכות ס״ד"],
  ["2020-08-11", "עירובין ב׳", "שבת קנ״ז"],
  ["2020-11-23", "פסחים ב׳", "עירובין ק״ה"],
  ["2021-03-23", "שקלים ב׳", "פסחים קכ״א"],
  ["2021-04-13", "יומא ב׳", "שקלים כ״ב"],
  ["2021-07-09", "סוכה ב׳", "יומא פ״ח"],
  ["2021-09-02", "ביצה ב׳", "סוכה נ״ו"],
  ["2021-10-11", "ראש השנה ב׳", "ביצה מ׳"],
  ["2021-11-14", "תענית ב׳", "ראש השנה ל״ה"],
  ["2021-12-14", "מגילה ב׳", "תענית ל״א"],
  ["2022-01-14", "מועד קטן ב׳", "מגילה ל״ב"],
  ["2022-02-11", "חגיגה ב׳", "מועד קטן כ״ט"],
  ["2022-03-09", "יבמות ב׳", "חגיגה כ״ז"],
  ["2022-07-08", "כתובות ב׳", "יבמות קכ״ב"],
  ["2022-10-27", "נדרים ב׳", "כתובות קי״ב"],
  ["2023-01-25", "נזיר ב׳", "נדרים צ״א"],
  ["2023-03-31", "סוטה ב׳", "נזיר ס״ו"],
  ["2023-05-18", "גיטין ב׳", "סוטה מ״ט"],
  ["2023-08-15", "קידושין ב׳", "גיטין צ׳"],
  ["2023-11-04", "בבא קמא ב׳", "קידושין פ״ב"],
  ["2024-03-01", "בבא מציעא ב׳", "בבא קמא קי״ט"],
  ["2024-06-27", "בבא בתרא ב׳", "בבא מציעא קי״ט"],
  ["2024-12-19", "סנהדרין ב׳", "בבא בתרא קע״ו"],
  ["2025-04-10", "מכות ב׳", "סנהדרין קי״ג"],
  ["2025-05-03", "שבועות ב׳", "מכות כ״ד"],
  ["2025-06-20", "עבודה זרה ב׳", "שבועות מ״ט"],
  ["2025-09-03", "הוריות ב׳", "עבודה זרה ע״ו"],
  ["2025-09-16", "זבחים ב׳", "הוריות י״ד"],
  ["2026-01-13", "מנחות ב׳", "זבחים ק״כ"],
  ["2026-05-02", "חולין ב׳", "מנחות ק״י"],
  ["2026-09-20", "בכורות ב׳", "חולין קמ״ב"],
  ["2026-11-19", "ערכין ב׳", "בכורות ס״א"],
  ["2026-12-22", "תמורה ב׳", "ערכין ל״ד"],
  ["2027-01-24", "כריתות ב׳", "תמורה ל״ד"],
  ["2027-02-20", "מעילה ב׳", "כריתות כ״ח"],
  // Kinnim, Tamid and Middot go on with the page numbers of Meilah.
  ["2027-03-13", "קינים כ״ג", "מעילה כ״ב"],
  ["2027-03-16", "תמיד כ״ו", "קינים כ״ה"],
  ["2027-03-24", "מידות ל״ד", "תמיד ל״ג"],
  ["2027-03-28", "נדה ב׳", "מידות ל״ז"]
];

const TRACTATES = CYCLE14.map(([, text]) => text.slice(0, text.lastIndexOf(" ")));

const textOf = (s) => {
  const daf = Cal.dafYomi(s);
  return daf && daf.text;
};

test("the page of a day, with the page in Hebrew numerals", () => {
  const cases = [
    ["2025-06-20", "עבודה זרה", 2, "עבודה זרה ב׳"],
    ["2025-06-21", "עבודה זרה", 3, "עבודה זרה ג׳"],
    ["2025-6-21", "עבודה זרה", 3, "עבודה זרה ג׳"],
    // 15 and 16 as ט״ו and ט״ז, not as a name of God.
    ["2020-01-18", "ברכות", 15, "ברכות ט״ו"],
    ["2020-01-19", "ברכות", 16, "ברכות ט״ז"],
    ["2020-08-10", "שבת", 157, "שבת קנ״ז"],
    ["2024-12-18", "בבא בתרא", 176, "בבא בתרא קע״ו"],
    // The last day of February in a leap year is a day of the cycle too.
    ["2024-02-29", "בבא קמא", 119, "בבא קמא קי״ט"],
    ["2027-03-15", "קינים", 25, "קינים כ״ה"],
    ["2027-03-23", "תמיד", 33, "תמיד ל״ג"],
    ["1975-06-03", "נדה", 53, "נדה נ״ג"],
    ["9999-12-31", "עירובין", 88, "עירובין פ״ח"]
  ];
  for (const [s, name, page, text] of cases)
    assert.deepEqual(plain(Cal.dafYomi(s)), { name, page, text }, s);
});

test("each cycle begins with Berachot 2 the day after Niddah 73", () => {
  // [first day of a cycle, its number]: 2,702 days apart up to the eighth
  // cycle, 2,711 from then on.
  const starts = [
    ["1923-09-11", 1],
    ["1931-02-03", 2],
    ["1968-01-30", 7],
    ["1975-06-24", 8],
    ["1997-09-29", 11],
    ["2005-03-02", 12],
    ["2012-08-03", 13],
    ["2020-01-05", 14],
    ["2027-06-08", 15],
    ["2034-11-09", 16]
  ];
  for (const [s, n] of starts) {
    assert.equal(textOf(s), "ברכות ב׳", `cycle ${n} begins on ${s}`);
    if (n > 1) assert.equal(textOf(Cal.addDays(s, -1)), "נדה ע״ג", `cycle ${n - 1} ends`);
  }
  assert.equal(textOf("1923-09-10"), null, "no page before the first cycle");
  // The first cycle was completed on Tu BiShvat 5691.
  assert.equal(Cal.heb("1931-02-02", true), "ט״ו בשבט תרצ״א");
  assert.equal(textOf("1931-02-02"), "נדה ע״ג");
});

test("every tractate's first day in the fourteenth cycle", () => {
  for (const [s, first, before] of CYCLE14) {
    assert.equal(textOf(s), first, s);
    assert.equal(textOf(Cal.addDays(s, -1)), before, `the day before ${s}`);
  }
});

// Every day of the cycle that begins on `start`: [tractate, page].
function cycleFrom(start) {
  const days = [];
  let s = start;
  do {
    const daf = Cal.dafYomi(s);
    days.push([daf.name, daf.page]);
    s = Cal.addDays(s, 1);
  } while (textOf(s) !== "ברכות ב׳" && days.length < 3000);
  return days;
}

test("a cycle goes page by page through the tractates in order", () => {
  // [first day, days, Shekalim's last page]
  for (const [start, length, shekalim] of [
    ["1923-09-11", 2702, 13],
    ["1968-01-30", 2702, 13],
    ["1975-06-24", 2711, 22],
    ["2020-01-05", 2711, 22]
  ]) {
    const days = cycleFrom(start);
    assert.equal(days.length, length, `the cycle of ${start}`);
    const order = [];
    days.forEach(([name, page], i) => {
      if (i === 0 || name !== days[i - 1][0]) order.push(name);
      else assert.equal(page, days[i - 1][1] + 1, `${name} ${page} follows the page before it`);
    });
    assert.deepEqual(order, TRACTATES, `the cycle of ${start}`);
    const last = Math.max(...days.filter(([name]) => name === "שקלים").map(([, page]) => page));
    assert.equal(last, shekalim, `Shekalim in the cycle of ${start}`);
  }
});

test("Shekalim: 13 pages up to the seventh cycle, 22 from the eighth on", () => {
  const cases = [
    // The first cycle.
    ["1924-11-27", "שקלים ב׳"],
    ["1924-12-08", "שקלים י״ג"],
    ["1924-12-09", "יומא ב׳"],
    // The seventh, the last of the short ones.
    ["1969-04-29", "יומא ב׳"],
    ["1969-04-28", "שקלים י״ג"],
    // The eighth.
    ["1976-09-21", "שקלים י״ד"],
    ["1976-09-29", "שקלים כ״ב"],
    ["1976-09-30", "יומא ב׳"],
    // The fourteenth.
    ["2021-04-12", "שקלים כ״ב"]
  ];
  for (const [s, text] of cases) assert.equal(textOf(s), text, s);
});

test("no page before the first cycle, nor for what is not a date", () => {
  for (const bad of [
    "1923-09-10",
    "1000-01-01",
    "0001-01-01",
    "",
    "2025/06/20",
    "20-06-2025",
    "2025-06-20T00:00",
    "today",
    null,
    undefined,
    20250620,
    NaN,
    {},
    []
  ])
    assert.equal(Cal.dafYomi(bad), null, String(bad));
});
