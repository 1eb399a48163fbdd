// The Torah reading of each Shabbat, in Israel and abroad, checked against
// published calendars.
"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const { load, plain } = require("./load.js");

const { Cal } = load();
const BOTH = "both";

// [Shabbat, where ("abroad", "israel" or both), reading name]
const READINGS = {
  "5785: ויקהל and פקודי apart, four other pairs joined, נצבים alone": [
    ["2024-10-05", BOTH, "האזינו"],
    ["2024-10-12", BOTH, "יום הכיפורים"],
    ["2024-10-19", BOTH, "שבת חול המועד סוכות"],
    ["2024-10-26", BOTH, "בראשית"],
    ["2024-12-28", BOTH, "מקץ"],
    ["2025-03-22", BOTH, "ויקהל"],
    ["2025-03-29", BOTH, "פקודי"],
    ["2025-04-19", BOTH, "שביעי של פסח"],
    ["2025-04-26", BOTH, "שמיני"],
    ["2025-05-03", BOTH, "תזריע-מצורע"],
    ["2025-05-10", BOTH, "אחרי מות-קדושים"],
    ["2025-05-24", BOTH, "בהר-בחוקותי"],
    ["2025-05-31", BOTH, "במדבר"],
    ["2025-07-05", BOTH, "חוקת"],
    ["2025-07-12", BOTH, "בלק"],
    ["2025-07-26", BOTH, "מטות-מסעי"],
    ["2025-08-02", BOTH, "דברים"],
    ["2025-09-20", BOTH, "נצבים"],
    ["2025-09-27", BOTH, "וילך"],
    ["2025-10-04", BOTH, "האזינו"]
  ],
  "5784: a leap year beginning on Shabbat": [
    ["2023-09-16", BOTH, "ראש השנה"],
    ["2023-09-23", BOTH, "האזינו"],
    ["2023-10-07", "abroad", "שמיני עצרת"],
    ["2023-10-07", "israel", "שמיני עצרת ושמחת תורה"],
    ["2023-10-14", BOTH, "בראשית"],
    ["2024-03-09", BOTH, "ויקהל"],
    ["2024-03-16", BOTH, "פקודי"],
    ["2024-04-13", BOTH, "תזריע"],
    ["2024-04-20", BOTH, "מצורע"],
    ["2024-04-27", BOTH, "שבת חול המועד פסח"],
    ["2024-05-04", BOTH, "אחרי מות"],
    ["2024-05-11", BOTH, "קדושים"],
    ["2024-05-25", BOTH, "בהר"],
    ["2024-06-01", BOTH, "בחוקותי"],
    ["2024-06-08", BOTH, "במדבר"],
    ["2024-07-13", BOTH, "חוקת"],
    ["2024-07-20", BOTH, "בלק"],
    ["2024-08-03", BOTH, "מטות-מסעי"],
    ["2024-08-10", BOTH, "דברים"],
    ["2024-09-28", BOTH, "נצבים-וילך"]
  ],
  "5782: 22 Nisan on Shabbat, Israel one portion ahead until מטות and מסעי": [
    ["2022-04-16", BOTH, "פסח"],
    ["2022-04-23", "abroad", "אחרון של פסח"],
    ["2022-04-23", "israel", "אחרי מות"],
    ["2022-04-30", "abroad", "אחרי מות"],
    ["2022-04-30", "israel", "קדושים"],
    ["2022-07-23", "abroad", "פנחס"],
    ["2022-07-23", "israel", "מטות"],
    ["2022-07-30", "abroad", "מטות-מסעי"],
    ["2022-07-30", "israel", "מסעי"],
    ["2022-08-06", BOTH, "דברים"]
  ],
  "5778: 22 Nisan on Shabbat in a common year, Israel reads בהר and בחוקותי apart": [
    ["2018-04-07", "abroad", "אחרון של פסח"],
    ["2018-04-07", "israel", "שמיני"],
    ["2018-04-14", "abroad", "שמיני"],
    ["2018-04-14", "israel", "תזריע-מצורע"],
    ["2018-05-05", "abroad", "אמור"],
    ["2018-05-05", "israel", "בהר"],
    ["2018-05-12", "abroad", "בהר-בחוקותי"],
    ["2018-05-12", "israel", "בחוקותי"],
    ["2018-05-19", BOTH, "במדבר"]
  ],
  "5783: 7 Sivan on Shabbat, Israel reads חוקת and בלק apart": [
    ["2023-05-20", BOTH, "במדבר"],
    ["2023-05-27", "abroad", "שבועות"],
    ["2023-05-27", "israel", "נשא"],
    ["2023-06-03", "abroad", "נשא"],
    ["2023-06-24", "israel", "חוקת"],
    ["2023-07-01", "abroad", "חוקת-בלק"],
    ["2023-07-01", "israel", "בלק"],
    ["2023-07-15", BOTH, "מטות-מסעי"],
    ["2023-07-22", BOTH, "דברים"],
    ["2023-09-09", BOTH, "נצבים-וילך"]
  ],
  "5774: a leap year beginning on Thursday reads every portion apart": [
    ["2014-05-24", BOTH, "במדבר"],
    ["2014-05-31", BOTH, "נשא"],
    ["2014-07-19", BOTH, "מטות"],
    ["2014-07-26", BOTH, "מסעי"],
    ["2014-08-02", BOTH, "דברים"]
  ]
};

for (const [title, rows] of Object.entries(READINGS)) {
  test(title, () => {
    for (const [sh, where, name] of rows) {
      assert.equal(Cal.wd(sh), 6, `${sh} is a Shabbat`);
      for (const israel of where === BOTH ? [false, true] : [where === "israel"]) {
        const got = Cal.parasha(sh, israel);
        const label = `${sh} ${israel ? "Israel" : "abroad"}`;
        assert.equal(got.name, name, label);
        assert.equal(got.fest, !Cal.P.includes(name.split("-")[0]), `${label}: fest`);
      }
    }
  });
}

test("a reading record carries the portion numbers, a festival's does not", () => {
  assert.deepEqual(plain(Cal.parasha("2025-05-03", false)), {
    name: "תזריע-מצורע",
    fest: false,
    nums: [26, 27]
  });
  assert.deepEqual(plain(Cal.parasha("2024-10-26", true)), {
    name: "בראשית",
    fest: false,
    nums: [0]
  });
  assert.deepEqual(plain(Cal.parasha("2025-04-19", false)), { name: "שביעי של פסח", fest: true });
  assert.deepEqual(plain(Cal.parasha("not a date", false)), { name: "", fest: false });
  const r = Cal.parasha("2025-05-03", false);
  r.nums.push(99);
  assert.deepEqual(
    plain(Cal.parasha("2025-05-03", false).nums),
    [26, 27],
    "the cached schedule is not handed out"
  );
});

test("every day of a week takes the reading of its Shabbat, across Rosh Hashana too", () => {
  const cases = [
    ["2025-09-14", "נצבים"],
    ["2025-09-19", "נצבים"],
    ["2025-09-21", "וילך"], // Sunday of Elul: the Shabbat after is 5 Tishrei of the new year
    ["2025-09-23", "וילך"],
    ["2025-09-26", "וילך"],
    ["2024-09-29", "האזינו"]
  ];
  for (const [s, name] of cases) assert.equal(Cal.parasha(s, false).name, name, s);
});

test("Thursday-start leap years join no pair before דברים", () => {
  for (const Y of [5765, 5768, 5774, 5795, 5798]) {
    const rh = Cal.year(Y).rh;
    assert.equal(Cal.wd(rh), 4, `${Y} begins on a Thursday`);
    assert.ok(Cal.year(Y).leap, `${Y} is a leap year`);
    for (const israel of [false, true]) {
      const pairs = Object.values(plain(Cal.schedule(Y, israel))).filter(
        (r) => Array.isArray(r) && r.length === 2
      );
      const early = pairs.filter((r) => r[0] < 43);
      assert.deepEqual(early, [], `${Y} ${israel ? "Israel" : "abroad"}`);
    }
  }
});

test("5784 joins only מטות-מסעי and נצבים-וילך, in Israel and abroad", () => {
  for (const israel of [false, true]) {
    const pairs = Object.values(plain(Cal.schedule(5784, israel))).filter(
      (r) => Array.isArray(r) && r.length === 2
    );
    assert.deepEqual(pairs, [
      [41, 42],
      [50, 51]
    ]);
  }
});

test("the Tishrei slots count the Shabbatot between Rosh Hashana and Sukkot", () => {
  // Rosh Hashana on Monday or Tuesday leaves two Shabbatot besides Yom Kippur;
  // on Thursday or Shabbat, one.
  const cases = [
    [5784, 1],
    [5785, 1],
    [5786, 2],
    [5783, 2],
    [5782, 2],
    [5781, 1]
  ];
  for (const [Y, n] of cases) assert.equal(Cal.tishreiSlots(Y), n, `${Y}`);
});

test("festival names by the customs of Israel and abroad", () => {
  // [month, day, Israel, abroad]
  const cases = [
    ["תשרי", 1, "ראש השנה", "ראש השנה"],
    ["תשרי", 2, "ראש השנה", "ראש השנה"],
    ["תשרי", 3, "", ""],
    ["תשרי", 10, "יום הכיפורים", "יום הכיפורים"],
    ["תשרי", 15, "סוכות", "סוכות"],
    ["תשרי", 16, "שבת חול המועד סוכות", "סוכות"],
    ["תשרי", 17, "שבת חול המועד סוכות", "שבת חול המועד סוכות"],
    ["תשרי", 21, "שבת חול המועד סוכות", "שבת חול המועד סוכות"],
    ["תשרי", 22, "שמיני עצרת ושמחת תורה", "שמיני עצרת"],
    ["תשרי", 23, "", "שמחת תורה"],
    ["ניסן", 14, "", ""],
    ["ניסן", 15, "פסח", "פסח"],
    ["ניסן", 16, "שבת חול המועד פסח", "פסח"],
    ["ניסן", 20, "שבת חול המועד פסח", "שבת חול המועד פסח"],
    ["ניסן", 21, "שביעי של פסח", "שביעי של פסח"],
    ["ניסן", 22, "", "אחרון של פסח"],
    ["סיוון", 6, "שבועות", "שבועות"],
    ["סיוון", 7, "", "שבועות"],
    ["אב", 9, "", ""]
  ];
  for (const [m, d, il, abroad] of cases) {
    assert.equal(Cal.festival({ y: 5785, m, d }, true), il, `${d} ${m} Israel`);
    assert.equal(Cal.festival({ y: 5785, m, d }, false), abroad, `${d} ${m} abroad`);
  }
  assert.equal(Cal.festival(null, false), "");
});

test("the portion names are the 53 in reading order", () => {
  assert.equal(Cal.P.length, 53);
  assert.deepEqual(
    [Cal.P[0], Cal.P[26], Cal.P[33], Cal.P[43], Cal.P[50], Cal.P[52]],
    ["בראשית", "תזריע", "במדבר", "דברים", "נצבים", "האזינו"]
  );
});
