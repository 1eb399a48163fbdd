// The phone page's words for what the board record holds but cannot time:
// the record carries no place, so a prayer counted from a time of the day is
// said in words ("10 דקות אחרי הדלקת נרות"), never as a clock time that
// would be wrong. Also the reading of a coming Shabbat, and when and from
// where a kept revision came. Pure: no page, no network.
var PhWords = (function () {
  "use strict";
  var SOURCES = { web: "מהטלפון", pc: "מהמחשב" };

  function minutes(n) {
    return n === 1 ? "דקה אחת" : n + " דקות";
  }

  // A counted row's time in words: "15 דקות לפני השקיעה", "עם צאת השבת".
  function rel(row) {
    var base = Core.REL[row.z] || Core.REL.shkia;
    if (!row.o) return "עם " + base;
    return minutes(Math.abs(row.o)) + (row.o < 0 ? " לפני " : " אחרי ") + base;
  }

  // The computed reading of Shabbat `date`: one name, or both when the Land
  // of Israel and abroad read differently that week (the record does not
  // say where the board is).
  function reading(date) {
    var here = Cal.parasha(date, true).name;
    var abroad = Cal.parasha(date, false).name;
    if (here === abroad) return here;
    return "בארץ: " + here + " · בחו״ל: " + abroad;
  }

  function two(n) {
    return n < 10 ? "0" + n : String(n);
  }

  // A revision's time ("2026-01-31T20:15:00Z") on this phone's clock:
  // "31.1.26 22:15"; empty for a text that is not such a time.
  function when(iso) {
    var t = typeof iso === "string" ? new Date(iso) : null;
    if (!t || !isFinite(t.getTime())) return "";
    var day = t.getDate() + "." + (t.getMonth() + 1) + "." + String(t.getFullYear()).slice(2);
    return day + " " + two(t.getHours()) + ":" + two(t.getMinutes());
  }

  // Where a revision was written, in words; empty when unknown.
  function source(src) {
    return Object.prototype.hasOwnProperty.call(SOURCES, src) ? SOURCES[src] : "";
  }

  return { rel: rel, reading: reading, when: when, source: source };
})();
