// The editor's time field, its pure parts: reading a typed time into HH:MM
// (or the empty time, or nothing when invalid), and shaping the text while
// it is typed, with where the caret goes.
"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const { load, plain } = require("./load.js");

const { EdTime } = load(["web/engine/cal.js", "web/board/core.js", "web/editor/time.js"]);

test("tmNorm: a typed time in its normal form, empty, or invalid (null)", () => {
  const cases = [
    ["", ""],
    ["   ", ""],
    ["--:--", null],
    ["7", "07:00"],
    ["07", "07:00"],
    ["7:5", "07:05"],
    ["9:05", "09:05"],
    ["19:", "19:00"],
    ["12:34", "12:34"],
    ["00:00", "00:00"],
    ["23:59", "23:59"],
    [" 7:05 ", "07:05"],
    // Hours are the digits before the first colon, minutes all digits after.
    ["007:05", "07:05"],
    ["7:5:3", "07:53"],
    ["24:00", null],
    ["7:60", null],
    ["1:234", null],
    ["73:0", null],
    [":30", null],
    [":", null],
    // Without a colon every digit is an hour: the shaping while typing is
    // what turns 0730 into 07:30 first.
    ["0730", null],
    ["7.30", null],
    ["٧:٣٠", null],
    [null, ""],
    [undefined, ""],
    [7, "07:00"]
  ];
  for (const [text, want] of cases) {
    assert.equal(EdTime.tmNorm(text), want, JSON.stringify(text));
  }
});

test("tmNorm reads every text that shaping gives back as the time it shows", () => {
  for (let h = 0; h < 24; h++) {
    for (let m = 0; m < 60; m++) {
      const text = String(h).padStart(2, "0") + String(m).padStart(2, "0");
      const shaped = EdTime.shape(text, text.length).text;
      assert.equal(EdTime.tmNorm(shaped), shaped, text);
    }
  }
});

test("shape: the text while typing and the caret", () => {
  // [text as the browser has it, caret there] -> [shaped text, caret]
  const cases = [
    ["", 0, "", 0],
    ["7", 1, "7", 1],
    ["07", 2, "07", 2],
    // The third digit brings the colon, and the caret stays after the digit.
    ["073", 3, "07:3", 4],
    ["07:3", 4, "07:3", 4],
    ["07:30", 5, "07:30", 5],
    // A pasted text.
    ["0730", 4, "07:30", 5],
    ["12345", 5, "12:34", 5],
    ["7:5", 3, "7:5", 3],
    ["19:", 3, "19:", 3],
    [":30", 3, ":30", 3],
    // Anything but digits and colons goes, and the caret with it.
    ["a7", 2, "7", 1],
    ["7a", 2, "7", 1],
    ["1 2", 3, "12", 2],
    ["٧", 1, "", 0],
    // At most two characters before the colon, two digits after, one colon.
    ["123:45", 6, "12:45", 5],
    ["07:305", 6, "07:30", 5],
    ["1:2:3", 5, "1:23", 4],
    ["::5", 3, ":5", 2],
    // A caret before a change at the end stays where it is.
    ["07:30", 2, "07:30", 2],
    ["07:3", 0, "07:3", 0]
  ];
  for (const [text, caret, want, at] of cases) {
    assert.deepEqual(
      plain(EdTime.shape(text, caret)),
      { text: want, caret: at },
      `${text} @${caret}`
    );
  }
});

test("tmIn draws the field with its value only when it is a time", () => {
  const cases = [
    ["07:30", "07:30"],
    ["7:30", ""],
    ["", ""],
    [null, ""],
    ['"><b>', ""]
  ];
  for (const [value, shown] of cases) {
    const html = EdTime.tmIn("v", value, "השעה");
    assert.ok(html.includes(` data-ok="${shown}"`), `${value}: ${html}`);
    assert.ok(html.includes(` value="${shown}"`), `${value}: ${html}`);
  }
  const odd = EdTime.tmIn('t1"', "08:00", 'a "label" <b>');
  assert.ok(odd.includes('data-f="t1&quot;"'), odd);
  assert.ok(odd.includes('aria-label="a &quot;label&quot; &lt;b&gt;"'), odd);
  assert.ok(!odd.includes("<b>"), odd);
});
