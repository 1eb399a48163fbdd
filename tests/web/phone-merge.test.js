// The phone page's putting of refused edits onto a board that changed
// meanwhile (makersite/web/merge.js), on clean boards made by the real Core:
// what the edits touched comes from them, everything else from the board as
// it is now, and the list of what the edits changed.
"use strict";

const { test } = require("node:test");
const assert = require("node:assert/strict");
const { load, plain } = require("./load.js");

const ctx = load(["web/engine/cal.js", "web/board/core.js", "makersite/web/merge.js"]);
const { Core, PhMerge } = ctx;

const slide = (id, title, more = {}) => ({ id, k: "msg", title, text: "", ...more });

// A clean board from a few parts, the rest as a new board has them.
function board({
  slides = [slide("a", "א"), slide("b", "ב"), slide("c", "ג")],
  ticker = "",
  over = {},
  shab
} = {}) {
  const rows = shab ? { shab } : undefined;
  return plain(Core.normalize({ slides, settings: { ticker }, over, rows }));
}

const ids = (doc) => doc.slides.map((s) => s.id + ":" + s.title);
const B = board();

// Each case: the edits (mine) and the others' change (theirs), both made
// from B, and the announcements of the result as id:title.
const slideCases = [
  {
    name: "edits of different announcements are both kept",
    mine: board({ slides: [slide("a", "א!"), slide("b", "ב"), slide("c", "ג")] }),
    theirs: board({ slides: [slide("a", "א"), slide("b", "ב"), slide("c", "ג?")] }),
    want: ["a:א!", "b:ב", "c:ג?"]
  },
  {
    name: "the same announcement edited on both sides: the edits win",
    mine: board({ slides: [slide("a", "mine"), slide("b", "ב"), slide("c", "ג")] }),
    theirs: board({ slides: [slide("a", "theirs"), slide("b", "ב"), slide("c", "ג")] }),
    want: ["a:mine", "b:ב", "c:ג"]
  },
  {
    name: "an announcement deleted here stays deleted; one added there stays, in its place",
    mine: board({ slides: [slide("a", "א"), slide("c", "ג")] }),
    theirs: board({
      slides: [slide("a", "א"), slide("x", "new"), slide("b", "ב"), slide("c", "ג")]
    }),
    want: ["a:א", "x:new", "c:ג"]
  },
  {
    name: "an announcement edited here that they deleted comes back beside its neighbours",
    mine: board({ slides: [slide("a", "א"), slide("b", "ב!"), slide("c", "ג")] }),
    theirs: board({ slides: [slide("a", "א"), slide("c", "ג")] }),
    want: ["a:א", "b:ב!", "c:ג"]
  },
  {
    name: "one they deleted that the edits left alone stays deleted",
    mine: board({ slides: [slide("a", "א!"), slide("b", "ב"), slide("c", "ג")] }),
    theirs: board({ slides: [slide("a", "א"), slide("b", "ב")] }),
    want: ["a:א!", "b:ב"]
  },
  {
    name: "announcements added on both sides are all kept, each after its neighbour",
    mine: board({
      slides: [
        slide("n", "first"),
        slide("a", "א"),
        slide("b", "ב"),
        slide("m", "mine"),
        slide("c", "ג")
      ]
    }),
    theirs: board({
      slides: [slide("a", "א"), slide("b", "ב"), slide("c", "ג"), slide("t", "theirs")]
    }),
    want: ["n:first", "a:א", "b:ב", "m:mine", "c:ג", "t:theirs"]
  },
  {
    name: "an order changed here wins, and their edits and additions stay",
    mine: board({ slides: [slide("c", "ג"), slide("a", "א"), slide("b", "ב")] }),
    theirs: board({
      slides: [slide("a", "א?"), slide("b", "ב"), slide("t", "theirs"), slide("c", "ג")]
    }),
    want: ["c:ג", "a:א?", "b:ב", "t:theirs"]
  },
  {
    name: "an order changed there stays when the edits kept the order",
    mine: board({ slides: [slide("a", "א"), slide("b", "ב!"), slide("c", "ג")] }),
    theirs: board({ slides: [slide("c", "ג"), slide("b", "ב"), slide("a", "א")] }),
    want: ["c:ג", "b:ב!", "a:א"]
  },
  {
    name: "announcements the edits did not touch are the others' whole list",
    mine: board({ ticker: "edited" }),
    theirs: board({ slides: [slide("z", "only")] }),
    want: ["z:only"]
  }
];

test("announcements are followed by their ids", () => {
  for (const c of slideCases) {
    const got = plain(PhMerge.merge(B, c.mine, c.theirs));
    assert.deepEqual(ids(got), c.want, c.name);
  }
});

test("prayer lists and the running line come whole from the side that changed them", () => {
  const shab = [{ n: "שחרית", v: "08:00" }];
  const base = board({ shab, ticker: "old" });
  const mine = board({ shab: [{ n: "שחרית", v: "08:30" }], ticker: "old" });
  const theirs = board({ shab, ticker: "theirs" });
  theirs.rows.week = [];
  const got = plain(PhMerge.merge(base, mine, theirs));
  assert.equal(got.rows.shab[0].v, "08:30");
  assert.equal(got.settings.ticker, "theirs");
  assert.deepEqual(got.rows.week, [], "the week list they emptied stays empty");

  const both = plain(PhMerge.merge(base, board({ shab, ticker: "mine" }), theirs));
  assert.equal(both.settings.ticker, "mine", "a running line changed on both sides is the edits'");
  assert.equal(both.rows.shab[0].v, "08:00");
});

test("portion names are followed by their dates", () => {
  const base = board({ over: { "2025-06-21": "שלח", "2025-06-28": "קרח" } });
  const mine = board({ over: { "2025-06-21": "שלח לך", "2025-07-05": "חוקת" } });
  const theirs = board({ over: { "2025-06-21": "שלח", "2025-06-28": "קרח", "2025-07-12": "בלק" } });
  const got = plain(PhMerge.merge(base, mine, theirs));
  assert.deepEqual(got.over, { "2025-06-21": "שלח לך", "2025-07-12": "בלק", "2025-07-05": "חוקת" });
});

test("the result is a clean board within the limits", () => {
  const many = (prefix, n) => Array.from({ length: n }, (_, i) => slide(prefix + i, "t" + i));
  const base = board({ slides: many("b", 30) });
  const mine = board({ slides: [...many("b", 30), ...many("m", 30)] });
  const theirs = board({ slides: [...many("b", 30), ...many("t", 30)] });
  const got = plain(PhMerge.merge(base, mine, theirs));
  assert.equal(got.slides.length, 60);
  assert.deepEqual(got, plain(Core.normalize(got)));
});

test("what the edits changed is said part by part", () => {
  const mine = board({
    slides: [slide("a", "א!"), slide("c", "ג"), slide("n", "חדשה")],
    ticker: "new",
    over: { "2025-06-21": "x" }
  });
  assert.deepEqual(plain(PhMerge.changes(B, mine)), [
    "המודעה „א!”",
    "מודעה חדשה: „חדשה”",
    "מחיקת המודעה „ב”",
    "השורה הרצה",
    "שמות הפרשות"
  ]);
  const moved = board({ slides: [slide("b", "ב"), slide("a", "א"), slide("c", "ג")] });
  assert.deepEqual(plain(PhMerge.changes(B, moved)), ["סדר המודעות"]);
  const shab = plain(Core.normalize({ slides: B.slides }));
  shab.rows.shab[1].o = -25;
  assert.deepEqual(plain(PhMerge.changes(B, shab)), ["תפילות שבת"]);
  assert.deepEqual(plain(PhMerge.changes(B, B)), []);
});
