// Answers must not depend on the computer's time zone, even in a zone that
// skipped a calendar day: Pacific/Kiritimati went from 30 December 1994
// straight to 1 January 1995, and 31 December 1994 was a Shabbat.
"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const path = require("node:path");
const { execFileSync } = require("node:child_process");

// Runs in a child node under the given zone and prints what it found as JSON.
const probe = `
  const { load, plain } = require(${JSON.stringify(path.join(__dirname, "load.js"))});
  const { Cal } = load();
  const jerusalem = { lat: 31.778, lon: 35.235 };
  const skipped = new Date(1994, 11, 30, 12);
  skipped.setDate(skipped.getDate() + 1);
  process.stdout.write(JSON.stringify({
    zone: Intl.DateTimeFormat().resolvedOptions().timeZone,
    localNextDay: skipped.getDate(),
    year: plain(Cal.year(5755)),
    abroad: plain(Cal.schedule(5755, false)),
    israel: plain(Cal.schedule(5755, true)),
    next: Cal.addDays("1994-12-30", 1),
    back: Cal.addDays("1995-01-01", -1),
    wd: Cal.wd("1994-12-31"),
    hd: plain(Cal.hd("1994-12-31")),
    parasha: plain(Cal.parasha("1994-12-29", false)),
    notes: plain(Cal.dayNote("1994-12-31", false)),
    omer: Cal.omerDay("1995-04-16"),
    zmanim: plain(Cal.zmanim("1994-12-31", jerusalem)),
    shkia: Cal.hhmm(Cal.zmanim("1994-12-31", jerusalem).shkia, "Asia/Jerusalem", "")
  }));
`;

function probeIn(tz) {
  return JSON.parse(
    execFileSync(process.execPath, ["-e", probe], { env: { ...process.env, TZ: tz } })
  );
}

test("a zone that skipped a Shabbat gets the same calendar as UTC", () => {
  const kiritimati = probeIn("Pacific/Kiritimati");
  const utc = probeIn("UTC");
  assert.equal(kiritimati.zone, "Pacific/Kiritimati");
  assert.equal(kiritimati.localNextDay, 1, "local time really skips 31 December 1994");

  for (const r of [kiritimati, utc]) {
    assert.equal(r.year.days.length, 384, "5755 is a leap year of 384 days");
    assert.ok(r.year.days.includes("1994-12-31"));
    assert.equal(r.next, "1994-12-31");
    assert.equal(r.back, "1994-12-31");
    assert.equal(r.wd, 6);
    assert.deepEqual(r.hd, { y: 5755, m: "טבת", d: 28 });
    // 15 Nisan is always 163 days before the next 1 Tishrei (25 September 1995).
    assert.equal(r.omer, 1, "16 Nisan 5755 is 16 April 1995");
    assert.ok(r.abroad["1994-12-31"], "the skipped Shabbat has a reading");
  }
  const { zone, localNextDay, ...kAnswers } = kiritimati;
  const { zone: z2, localNextDay: n2, ...uAnswers } = utc;
  assert.deepEqual(kAnswers, uAnswers);
});
