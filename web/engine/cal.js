// Calendar engine: civil date texts, Hebrew dates and years (from the
// browser's Hebrew calendar), the Torah reading of every Shabbat in Israel and
// abroad, special Shabbatot and notes of the day, the daily page of the
// Talmud, and the sun's times.
//
// Pure and quiet: it never touches the page and never throws. A value it
// cannot use gives an empty answer: "" for a text, [] for a list, null for a
// missing day or moment, -1 for a weekday, 0 for a number of the omer.
//
// Civil days are counted on UTC midnights, never on local ones, so that no
// answer depends on the computer's time zone, even in a zone that skipped a
// calendar day (Pacific/Kiritimati skipped 1994-12-31).
var Cal = (function () {
  "use strict";

  var DAY = 86400000;
  var MINUTE = 60000;
  var DATE_TEXT = /^(\d{4})-(\d{1,2})-(\d{1,2})$/;

  // Hebrew years whose days all have four-digit civil years.
  var FIRST_YEAR = 3762;
  var LAST_YEAR = 13759;

  // ---- Civil dates ----------------------------------------------------------

  // A number below 10 with a leading "0"; any other number as it is, as text.
  function pad(n) {
    return n < 10 ? "0" + n : "" + n;
  }

  function year4(y) {
    return y >= 0 && y < 10000 ? ("000" + y).slice(-4) : "" + y;
  }

  // Date text (YYYY-MM-DD) of a Date's local calendar day; "" for no date.
  function ymd(date) {
    if (!date || typeof date.getTime !== "function" || !isFinite(date.getTime())) return "";
    return year4(date.getFullYear()) + "-" + pad(date.getMonth() + 1) + "-" + pad(date.getDate());
  }

  // Local midnight of a date text (month and day need not be padded); an
  // invalid Date for a text that is not a date.
  function parse(s) {
    var m = DATE_TEXT.exec(typeof s === "string" ? s : "");
    if (!m) return new Date(NaN);
    var t = new Date(+m[1], +m[2] - 1, +m[3]);
    if (+m[1] < 100) t.setFullYear(+m[1], +m[2] - 1, +m[3]);
    return t;
  }

  // Day number (days since 1970-01-01) of a date text, or NaN.
  function dayNum(s) {
    var m = DATE_TEXT.exec(typeof s === "string" ? s : "");
    if (!m) return NaN;
    var t = new Date(0);
    t.setUTCFullYear(+m[1], +m[2] - 1, +m[3]);
    return Math.round(t.getTime() / DAY);
  }

  // Date text of a day number; "" when it is no day a Date can hold.
  function textOf(n) {
    var t = new Date(n * DAY);
    if (!isFinite(t.getTime())) return "";
    return year4(t.getUTCFullYear()) + "-" + pad(t.getUTCMonth() + 1) + "-" + pad(t.getUTCDate());
  }

  function dayOfCivil(y, m, d) {
    var t = new Date(0);
    t.setUTCFullYear(y, m - 1, d);
    return Math.round(t.getTime() / DAY);
  }

  // Whole days from a count that may be fractional or not a number at all.
  function wholeDays(n) {
    n = Math.round(Number(n));
    return isFinite(n) ? n : 0;
  }

  // The date text n calendar days after s; "" when s is not a date.
  function addDays(s, n) {
    var d = dayNum(s);
    return isFinite(d) ? textOf(d + wholeDays(n)) : "";
  }

  function weekdayOf(n) {
    return (((n + 4) % 7) + 7) % 7;
  }

  // Weekday of a date text, 0 Sunday to 6 Shabbat; -1 when it is not a date.
  function wd(s) {
    var n = dayNum(s);
    return isFinite(n) ? weekdayOf(n) : -1;
  }

  // The last Shabbat on or before day number n.
  function shabbatOnOrBefore(n) {
    return n - ((weekdayOf(n) + 1) % 7);
  }

  // ---- Hebrew dates -----------------------------------------------------------

  var hdCache = Object.create(null);
  var hebrewFormat = null;

  // The platform may write a month in the form that follows the preposition ב,
  // and spells two months short; the engine compares the full spellings.
  function monthName(text) {
    var m = text.replace(/^ב/, "");
    if (m === "חשון") return "חשוון";
    if (m === "סיון") return "סיוון";
    return m;
  }

  function hebrewOf(n) {
    if (!hebrewFormat) {
      hebrewFormat = new Intl.DateTimeFormat("he-u-ca-hebrew", {
        day: "numeric",
        month: "long",
        year: "numeric",
        timeZone: "UTC"
      });
    }
    var parts = hebrewFormat.formatToParts(new Date(n * DAY));
    var r = { y: 0, m: "", d: 0 };
    for (var i = 0; i < parts.length; i++) {
      if (parts[i].type === "year") r.y = Number(parts[i].value);
      else if (parts[i].type === "month") r.m = monthName(parts[i].value);
      else if (parts[i].type === "day") r.d = Number(parts[i].value);
    }
    return r;
  }

  // Hebrew date record {y, m, d} of day number n (cached under its date text).
  function hdOfDay(n) {
    var k = textOf(n);
    if (!k) return { y: 0, m: "", d: 0 };
    return hdCache[k] || (hdCache[k] = hebrewOf(n));
  }

  // Hebrew date record of a date text: the date of that day's daytime.
  function hd(s) {
    var r = typeof s === "string" ? hdCache[s] : undefined;
    if (r) return r;
    var n = dayNum(s);
    return isFinite(n) ? hdOfDay(n) : { y: 0, m: "", d: 0 };
  }

  var LETTERS = [
    [400, "ת"],
    [300, "ש"],
    [200, "ר"],
    [100, "ק"],
    [90, "צ"],
    [80, "פ"],
    [70, "ע"],
    [60, "ס"],
    [50, "נ"],
    [40, "מ"],
    [30, "ל"],
    [20, "כ"],
    [10, "י"],
    [9, "ט"],
    [8, "ח"],
    [7, "ז"],
    [6, "ו"],
    [5, "ה"],
    [4, "ד"],
    [3, "ג"],
    [2, "ב"],
    [1, "א"]
  ];

  // Letters of 1 to 999, largest value first; 15 and 16 are written טו and טז
  // so that they do not spell a name of God.
  function letters(n) {
    var out = "";
    while (n > 0) {
      if (n === 15 || n === 16) return out + (n === 15 ? "טו" : "טז");
      for (var i = 0; LETTERS[i][0] > n; i++);
      out += LETTERS[i][1];
      n -= LETTERS[i][0];
    }
    return out;
  }

  // A number in Hebrew letters without its thousands: gershayim before the last
  // of two or more letters, a geresh after a single one (or alone for 0).
  function gem(n) {
    n = Math.trunc(Math.abs(Number(n)));
    var s = letters(isFinite(n) ? n % 1000 : 0);
    return s.length > 1 ? s.slice(0, -1) + "״" + s.slice(-1) : s + "׳";
  }

  // The Hebrew date in words, such as ה׳ בתשרי תשפ״ה; "" when s is not a date.
  function heb(s, withYear) {
    var h = hd(s);
    if (!h.d) return "";
    return gem(h.d) + " ב" + h.m + (withYear ? " " + gem(h.y) : "");
  }

  // ---- Hebrew years -----------------------------------------------------------

  var yearCache = Object.create(null);

  function isRosh(h) {
    return h.d === 1 && h.m === "תשרי";
  }

  // Day number of the 1st of the month that day n falls in.
  function monthStart(n) {
    return n - (hdOfDay(n).d - 1);
  }

  // Day number of the 1st of the month after the one that begins on day n:
  // every Hebrew month has 29 or 30 days.
  function nextMonth(n) {
    return hdOfDay(n + 29).d === 1 ? n + 29 : n + 30;
  }

  // Day number of 1 Tishrei of Hebrew year Y, found month by month from
  // 15 October of the civil year in which Y begins.
  function roshOfYear(Y) {
    var n = monthStart(dayOfCivil(Y - 3761, 10, 15));
    for (var i = 0; i < 40; i++) {
      var h = hdOfDay(n);
      if (h.y === Y && isRosh(h)) break;
      n = h.y < Y ? nextMonth(n) : monthStart(n - 1);
    }
    return n;
  }

  // Walks the year month by month. The platform is asked about the first
  // days of the months only; the days between them are numbered on, and
  // their records go into the per-date cache as the platform's would.
  function buildYear(Y) {
    var n = roshOfYear(Y),
      days = [],
      at = {};
    do {
      var h = hdOfDay(n),
        end = nextMonth(n);
      for (var d = 1; n < end; d++, n++) {
        var t = textOf(n);
        if (!hdCache[t]) hdCache[t] = { y: h.y, m: h.m, d: d };
        days.push(t);
        at[h.m + "|" + d] = t;
      }
    } while (days.length < 400 && !isRosh(hdOfDay(n)));
    return { Y: Y, rh: days[0], next: textOf(n), days: days, at: at, leap: days.length > 380 };
  }

  // Year record of Hebrew year Y: {Y, rh, next, days, at, leap}. Years are
  // clamped to those whose civil dates have four-digit years; a value that is
  // no number gives an empty record.
  function year(Y) {
    Y = Math.round(Number(Y));
    if (!isFinite(Y)) return { Y: 0, rh: "", next: "", days: [], at: {}, leap: false };
    Y = Math.min(Math.max(Y, FIRST_YEAR), LAST_YEAR);
    return yearCache[Y] || (yearCache[Y] = buildYear(Y));
  }

  // Date text of day d of month m in year record y, or null when the year has
  // no such day. "אדר" means the second Adar in a leap year.
  function dateOf(y, m, d) {
    if (!y || !y.at) return null;
    if (m === "אדר" && y.leap) m = "אדר ב׳";
    return y.at[m + "|" + d] || null;
  }

  // ---- Torah readings -----------------------------------------------------------

  var P = [
    "בראשית",
    "נח",
    "לך לך",
    "וירא",
    "חיי שרה",
    "תולדות",
    "ויצא",
    "וישלח",
    "וישב",
    "מקץ",
    "ויגש",
    "ויחי",
    "שמות",
    "וארא",
    "בא",
    "בשלח",
    "יתרו",
    "משפטים",
    "תרומה",
    "תצוה",
    "כי תשא",
    "ויקהל",
    "פקודי",
    "ויקרא",
    "צו",
    "שמיני",
    "תזריע",
    "מצורע",
    "אחרי מות",
    "קדושים",
    "אמור",
    "בהר",
    "בחוקותי",
    "במדבר",
    "נשא",
    "בהעלותך",
    "שלח",
    "קרח",
    "חוקת",
    "בלק",
    "פנחס",
    "מטות",
    "מסעי",
    "דברים",
    "ואתחנן",
    "עקב",
    "ראה",
    "שופטים",
    "כי תצא",
    "כי תבוא",
    "נצבים",
    "וילך",
    "האזינו"
  ];

  var SUKKOT_MID = "שבת חול המועד סוכות";
  var PESACH_MID = "שבת חול המועד פסח";

  // Festival name of a Hebrew date record, by the customs of Israel or abroad.
  function festival(h, israel) {
    if (!h) return "";
    var d = h.d;
    if (h.m === "תשרי") {
      if (d === 1 || d === 2) return "ראש השנה";
      if (d === 10) return "יום הכיפורים";
      if (d === 15) return "סוכות";
      if (d === 16) return israel ? SUKKOT_MID : "סוכות";
      if (d >= 17 && d <= 21) return SUKKOT_MID;
      if (d === 22) return israel ? "שמיני עצרת ושמחת תורה" : "שמיני עצרת";
      if (d === 23 && !israel) return "שמחת תורה";
    } else if (h.m === "ניסן") {
      if (d === 15) return "פסח";
      if (d === 16) return israel ? PESACH_MID : "פסח";
      if (d >= 17 && d <= 20) return PESACH_MID;
      if (d === 21) return "שביעי של פסח";
      if (d === 22 && !israel) return "אחרון של פסח";
    } else if (h.m === "סיוון") {
      if (d === 6 || (d === 7 && !israel)) return "שבועות";
    }
    return "";
  }

  // Day numbers of the Shabbatot of a year record, in order.
  function shabbatotOf(yr) {
    var out = [];
    if (!yr.rh) return out;
    var first = dayNum(yr.rh),
      end = dayNum(yr.next);
    for (var n = first + ((6 - weekdayOf(first)) % 7); n < end; n += 7) out.push(n);
    return out;
  }

  function isTishreiSlot(h) {
    return h.m === "תשרי" && h.d >= 3 && h.d <= 14 && h.d !== 10;
  }

  // Number of Shabbatot of year Y on 3 to 14 Tishrei, other than 10 Tishrei.
  function tishreiSlots(Y) {
    return shabbatotOf(year(Y)).filter(function (n) {
      return isTishreiSlot(hdOfDay(n));
    }).length;
  }

  // The readings of portions first to end - 1, joining the pairs that begin
  // with the portions of prefs, in that order, until they fit into count
  // Shabbatot.
  function readingsOf(first, end, count, prefs) {
    var joined = prefs.slice(0, Math.max(0, end - first - count)),
      out = [];
    for (var p = first; p < end; p++) {
      if (joined.indexOf(p) >= 0) out.push([p, ++p]);
      else out.push([p]);
    }
    return out;
  }

  function assign(out, days, readings) {
    for (var i = 0; i < days.length && i < readings.length; i++) out[textOf(days[i])] = readings[i];
  }

  // The free Shabbatot (no festival by the flag) of the year from the Bereshit
  // Shabbat on.
  function freeFrom(shabbatot, bereshit, israel) {
    return shabbatot.filter(function (n) {
      return n >= bereshit && !festival(hdOfDay(n), israel);
    });
  }

  // Abroad: the free Shabbatot of the three segments between the fixed points.
  // In a leap year beginning on a Thursday the first segment has one Shabbat
  // more than its 33 portions; that Shabbat opens the second segment, so that
  // every portion is read on its own.
  function segmentsAbroad(free, bamidbar, devarim) {
    var s1 = free.filter(function (n) {
      return n < bamidbar;
    });
    var s2 = free.filter(function (n) {
      return n >= bamidbar && n < devarim;
    });
    var s3 = free.filter(function (n) {
      return n >= devarim;
    });
    while (s1.length > 33) s2.unshift(s1.pop());
    return [s1, s2, s3];
  }

  function lastSegment(nextSlots) {
    return [[43], [44], [45], [46], [47], [48], [49], nextSlots < 2 ? [50, 51] : [50]];
  }

  // The reading to split in Israel for a Shabbat that is a festival day abroad
  // only: for 22 Nisan the last joined pair from שמיני up to the end of the
  // first segment; otherwise (or when there is none) the first joined pair from
  // במדבר on. -1 when nothing is joined.
  function splitIndex(list, firstCount, onPesach) {
    var i;
    if (onPesach) {
      for (i = firstCount - 1; i >= 0 && list[i][0] >= 25; i--) if (list[i].length === 2) return i;
    }
    for (i = firstCount; i < list.length; i++) if (list[i].length === 2) return i;
    return -1;
  }

  // Festival Shabbatot take the festival's name; the Tishrei slots read וילך
  // and האזינו; the portions from בראשית on are laid out abroad between the
  // fixed points במדבר (the last Shabbat before Shavuot), דברים (the last on
  // or before 9 Av) and the year's end. Israel reads the same list, but a
  // Shabbat that is a festival day abroad only (22 Nisan or 7 Sivan) is free
  // there, so one joined pair is read apart to fill it.
  function buildSchedule(yr, israel) {
    var out = {},
      shabbatot = shabbatotOf(yr);
    if (!shabbatot.length) return out;
    shabbatot.forEach(function (n) {
      var f = festival(hdOfDay(n), israel);
      if (f) out[textOf(n)] = f;
    });
    var slots = shabbatot.filter(function (n) {
      return isTishreiSlot(hdOfDay(n));
    });
    slots.forEach(function (n, i) {
      out[textOf(n)] = slots.length === 2 && i === 0 ? [51] : [52];
    });

    var bereshit = shabbatot.filter(function (n) {
      var h = hdOfDay(n);
      return !(h.m === "תשרי" && h.d <= 23);
    })[0];
    var bamidbar = shabbatOnOrBefore(dayNum(dateOf(yr, "סיוון", 6)) - 1);
    var devarim = shabbatOnOrBefore(dayNum(dateOf(yr, "אב", 9)));
    var seg = segmentsAbroad(freeFrom(shabbatot, bereshit, false), bamidbar, devarim);
    var r1 = readingsOf(0, 33, seg[0].length, [26, 28, 31, 21]);
    var r2 = readingsOf(33, 43, seg[1].length, [41, 38]);
    var r3 = lastSegment(tishreiSlots(yr.Y + 1));
    if (!israel) {
      assign(out, seg[0], r1);
      assign(out, seg[1], r2);
      assign(out, seg[2], r3);
      return out;
    }
    var free = freeFrom(shabbatot, bereshit, true),
      list = r1.concat(r2, r3);
    var extra = free.filter(function (n) {
      return festival(hdOfDay(n), false);
    })[0];
    if (extra !== undefined) {
      var i = splitIndex(list, r1.length, hdOfDay(extra).m === "ניסן");
      if (i >= 0) list.splice(i, 1, [list[i][0]], [list[i][1]]);
    }
    assign(out, free, list);
    return out;
  }

  var scheduleCache = Object.create(null);

  // Map from the date text of each Shabbat of Hebrew year Y to its reading: a
  // festival name, or a list of one or two portion numbers.
  function schedule(Y, israel) {
    var yr = year(Y),
      key = (israel ? "i" : "a") + yr.Y;
    return scheduleCache[key] || (scheduleCache[key] = buildSchedule(yr, !!israel));
  }

  // Date text of the Shabbat of the week (Sunday to Shabbat) of s.
  function shabbatOf(s) {
    var n = dayNum(s);
    return isFinite(n) ? textOf(n + 6 - weekdayOf(n)) : "";
  }

  // Reading record {name, fest[, nums]} of the Shabbat of the week of s.
  function parasha(s, israel) {
    var sh = shabbatOf(s);
    var r = sh ? schedule(hd(sh).y, israel)[sh] : undefined;
    if (typeof r === "string") return { name: r, fest: true };
    if (!r) return { name: "", fest: false };
    return {
      name: r
        .map(function (p) {
          return P[p];
        })
        .join("-"),
      fest: false,
      nums: r.slice()
    };
  }

  // ---- Special Shabbatot and notes of the day -----------------------------------

  function isAdar(m) {
    return m === "אדר" || m === "אדר ב׳";
  }

  // Day number of day d of month m in year record yr, or NaN.
  function dayIn(yr, m, d) {
    return dayNum(dateOf(yr, m, d));
  }

  // True when day n is 25 Kislev of its year or one of the seven days after.
  function inChanukah(n, yr) {
    var k = n - dayIn(yr, "כסלו", 25);
    return k >= 0 && k <= 7;
  }

  function isRoshChodesh(h) {
    return h.d === 30 || (h.d === 1 && h.m !== "תשרי");
  }

  // The Hebrew date of the first 1st of a month within 31 days after day n.
  function nextMonthStart(n) {
    for (var i = 1; i <= 31; i++) {
      var h = hdOfDay(n + i);
      if (h.d === 1) return h;
    }
    return null;
  }

  // Special-Shabbat names of the Shabbat of the week of s. The flag makes no
  // difference; it is taken so that every day question reads alike.
  function special(s) {
    var sh = shabbatOf(s);
    if (!sh) return [];
    var n = dayNum(sh),
      h = hd(sh),
      yr = year(h.y),
      out = [];
    var chodesh = shabbatOnOrBefore(dayIn(yr, "ניסן", 1));
    var chazon = shabbatOnOrBefore(dayIn(yr, "אב", 9));
    if (h.m === "תשרי" && h.d >= 3 && h.d <= 9) out.push("שבת שובה");
    if (inChanukah(n, yr)) out.push("שבת חנוכה");
    if (n === shabbatOnOrBefore(dayIn(yr, "אדר", 1))) out.push("פרשת שקלים");
    if (n === shabbatOnOrBefore(dayIn(yr, "אדר", 13))) out.push("פרשת זכור");
    if (n === chodesh - 7) out.push("פרשת פרה");
    if (n === chodesh) out.push("פרשת החודש");
    if (n === shabbatOnOrBefore(dayIn(yr, "ניסן", 14))) out.push("שבת הגדול");
    if (n === chazon) out.push("שבת חזון");
    if (n === chazon + 7) out.push("שבת נחמו");
    if (isRoshChodesh(h)) out.push("ראש חודש");
    if (h.d >= 23 && h.d <= 29) {
      var next = nextMonthStart(n);
      if (next && next.m !== "תשרי") out.push("מברכים חודש " + next.m);
    }
    return out;
  }

  // Fasts that fall on Shabbat move: the fast of Gedaliah, 17 Tammuz and 9 Av
  // to the Sunday after, the fast of Esther to the Thursday before.
  function fastNote(h, w) {
    if (h.m === "תשרי" && ((h.d === 3 && w !== 6) || (h.d === 4 && w === 0))) return "צום גדליה";
    if (h.m === "טבת" && h.d === 10) return "עשרה בטבת";
    if (isAdar(h.m) && ((h.d === 13 && w !== 6) || (h.d === 11 && w === 4))) return "תענית אסתר";
    return "";
  }

  // Notes of the date s itself, in a fixed order.
  function dayNote(s, israel) {
    var n = dayNum(s);
    if (!isFinite(n)) return [];
    var h = hdOfDay(n),
      w = weekdayOf(n),
      m = h.m,
      d = h.d,
      out = [];
    var f = festival(h, israel);
    var add = function (when, note) {
      if (when) out.push(note);
    };
    add(f && f.indexOf("חול המועד") < 0, f);
    add((m === "תשרי" || m === "ניסן") && d >= (israel ? 16 : 17) && d <= 20, "חול המועד");
    add(m === "תשרי" && d === 21, "הושענא רבה");
    add(isRoshChodesh(h), "ראש חודש");
    add(inChanukah(n, year(h.y)), "חנוכה");
    var fast = fastNote(h, w);
    add(fast, fast);
    add(isAdar(m) && d === 14, "פורים");
    add(isAdar(m) && d === 15, "שושן פורים");
    add(m === "אדר א׳" && d === 14, "פורים קטן");
    add(m === "ניסן" && d === 14, "ערב פסח");
    add(m === "אייר" && d === 18, "ל״ג בעומר");
    add(m === "שבט" && d === 15, "ט״ו בשבט");
    add(m === "תמוז" && ((d === 17 && w !== 6) || (d === 18 && w === 0)), "שבעה עשר בתמוז");
    add(m === "אב" && ((d === 9 && w !== 6) || (d === 10 && w === 0)), "תשעה באב");
    add(m === "אב" && d === 15, "ט״ו באב");
    add(m === "אלול" && d === 29, "ערב ראש השנה");
    add(m === "תשרי" && d === 9, "ערב יום הכיפורים");
    add(m === "תשרי" && d === 14, "ערב סוכות");
    add(m === "סיוון" && d === 5, "ערב שבועות");
    var omer = omerOfDay(n, h);
    add(omer, "ספירת העומר: " + omer);
    return out;
  }

  function omerOfDay(n, h) {
    var k = n - dayIn(year(h.y), "ניסן", 16) + 1;
    return k >= 1 && k <= 49 ? k : 0;
  }

  // Day of the counting of the omer on s (16 Nisan is day 1), or 0.
  function omerDay(s) {
    var n = dayNum(s);
    return isFinite(n) ? omerOfDay(n, hdOfDay(n)) : 0;
  }

  // ---- The daily page of the Talmud ----------------------------------------------

  // The tractates of the Babylonian Talmud in the order of the daily cycle,
  // with the last page of each (the Vilna printing). A tractate is learnt a
  // page a day from page 2; Kinnim, Tamid and Middot are printed at the end
  // of Meilah and go on with its page numbers, so they carry their first
  // page too, as the cycle counts them.
  var TRACTATES = [
    ["ברכות", 64],
    ["שבת", 157],
    ["עירובין", 105],
    ["פסחים", 121],
    ["שקלים", 22],
    ["יומא", 88],
    ["סוכה", 56],
    ["ביצה", 40],
    ["ראש השנה", 35],
    ["תענית", 31],
    ["מגילה", 32],
    ["מועד קטן", 29],
    ["חגיגה", 27],
    ["יבמות", 122],
    ["כתובות", 112],
    ["נדרים", 91],
    ["נזיר", 66],
    ["סוטה", 49],
    ["גיטין", 90],
    ["קידושין", 82],
    ["בבא קמא", 119],
    ["בבא מציעא", 119],
    ["בבא בתרא", 176],
    ["סנהדרין", 113],
    ["מכות", 24],
    ["שבועות", 49],
    ["עבודה זרה", 76],
    ["הוריות", 14],
    ["זבחים", 120],
    ["מנחות", 110],
    ["חולין", 142],
    ["בכורות", 61],
    ["ערכין", 34],
    ["תמורה", 34],
    ["כריתות", 28],
    ["מעילה", 22],
    ["קינים", 25, 23],
    ["תמיד", 33, 26],
    ["מידות", 37, 34],
    ["נדה", 73]
  ];

  // The first cycle began on 11 September 1923. The first seven cycles
  // learnt Shekalim in the 13 pages of its older printing, the later ones in
  // the 22 of the table: 2,702 days a cycle, then 2,711.
  var DAF_START = dayOfCivil(1923, 9, 11);
  var SHEKALIM = "שקלים";
  var SHEKALIM_EARLY = 13;
  var EARLY_CYCLES = 7;

  // The last page of tractate t in an early cycle or a later one.
  function lastPage(t, early) {
    return early && t[0] === SHEKALIM ? SHEKALIM_EARLY : t[1];
  }

  function pagesOf(t, early) {
    return lastPage(t, early) - (t[2] || 2) + 1;
  }

  function cycleDays(early) {
    var days = 0;
    TRACTATES.forEach(function (t) {
      days += pagesOf(t, early);
    });
    return days;
  }

  var EARLY_DAYS = cycleDays(true);
  var LATE_DAYS = cycleDays(false);
  var LATE_START = DAF_START + EARLY_CYCLES * EARLY_DAYS;

  // The tractate and page of day k (0 is the first) of a cycle.
  function pageOfCycle(k, early) {
    for (var i = 0; k >= pagesOf(TRACTATES[i], early); i++) k -= pagesOf(TRACTATES[i], early);
    return { name: TRACTATES[i][0], page: (TRACTATES[i][2] || 2) + k };
  }

  // The page of the daily cycle learnt on date s: {name, page, text}, where
  // text is the tractate and the page in Hebrew numerals, such as עבודה זרה
  // ב׳; null before the first cycle and when s is not a date.
  function dafYomi(s) {
    var n = dayNum(s);
    if (!(n >= DAF_START)) return null;
    var early = n < LATE_START;
    var k = early ? (n - DAF_START) % EARLY_DAYS : (n - LATE_START) % LATE_DAYS;
    var r = pageOfCycle(k, early);
    return { name: r.name, page: r.page, text: r.name + " " + gem(r.page) };
  }

  // ---- The sun (NOAA's formulas after Meeus) ------------------------------------

  var RAD = Math.PI / 180;

  // Julian day at 0h UT of a civil date.
  function jd(y, m, d) {
    if (m <= 2) {
      y -= 1;
      m += 12;
    }
    var a = Math.floor(y / 100),
      b = 2 - a + Math.floor(a / 4);
    return Math.floor(365.25 * (y + 4716)) + Math.floor(30.6001 * (m + 1)) + d + b - 1524.5;
  }

  function jdOf(s) {
    var m = DATE_TEXT.exec(typeof s === "string" ? s : "");
    return m ? jd(+m[1], +m[2], +m[3]) : NaN;
  }

  // Declination (radians) and equation of time (minutes) at Julian day j.
  function sunAt(j) {
    var t = (j - 2451545) / 36525;
    var l0 = (280.46646 + t * (36000.76983 + 0.0003032 * t)) % 360;
    var m = 357.52911 + t * (35999.05029 - 0.0001537 * t);
    var e = 0.016708634 - t * (0.000042037 + 0.0000001267 * t);
    var c =
      Math.sin(m * RAD) * (1.914602 - t * (0.004817 + 0.000014 * t)) +
      Math.sin(2 * m * RAD) * (0.019993 - 0.000101 * t) +
      Math.sin(3 * m * RAD) * 0.000289;
    var omega = 125.04 - 1934.136 * t;
    var lambda = l0 + c - 0.00569 - 0.00478 * Math.sin(omega * RAD);
    var e0 = 23 + (26 + (21.448 - t * (46.815 + t * (0.00059 - t * 0.001813))) / 60) / 60;
    var eps = e0 + 0.00256 * Math.cos(omega * RAD);
    var decl = Math.asin(Math.sin(eps * RAD) * Math.sin(lambda * RAD));
    var u = Math.pow(Math.tan((eps * RAD) / 2), 2);
    var eot =
      (4 / RAD) *
      (u * Math.sin(2 * l0 * RAD) -
        2 * e * Math.sin(m * RAD) +
        4 * e * u * Math.sin(m * RAD) * Math.cos(2 * l0 * RAD) -
        0.5 * u * u * Math.sin(4 * l0 * RAD) -
        1.25 * e * e * Math.sin(2 * m * RAD));
    return { decl: decl, eot: eot };
  }

  // Minutes after 00:00 UTC of date s at which the centre of the sun is deg
  // degrees below the horizon, in the morning (rise) or the evening; null when
  // it does not get there that day.
  function sunUTC(s, lat, lon, deg, rise) {
    var j = jdOf(s),
      m = 720 - 4 * lon;
    for (var i = 0; i < 3; i++) {
      var sun = sunAt(j + m / 1440);
      var cosH =
        Math.cos((90 + deg) * RAD) / (Math.cos(lat * RAD) * Math.cos(sun.decl)) -
        Math.tan(lat * RAD) * Math.tan(sun.decl);
      if (!(cosH >= -1 && cosH <= 1)) return null;
      var h = Math.acos(cosH) / RAD;
      m = 720 - 4 * (rise ? lon + h : lon - h) - sun.eot;
    }
    return isFinite(m) ? m : null;
  }

  // Minutes after 00:00 UTC of date s at which the sun crosses the meridian.
  function noonUTC(s, lon) {
    var j = jdOf(s),
      m = 720 - 4 * lon;
    for (var i = 0; i < 2; i++) m = 720 - 4 * lon - sunAt(j + m / 1440).eot;
    return isFinite(m) ? m : null;
  }

  function later(a, minutes) {
    return a === null || minutes === null ? null : a + minutes;
  }

  function span(a, b, parts) {
    return a === null || b === null ? null : (b - a) / parts;
  }

  function times(a, hour, count) {
    return a === null || hour === null ? null : a + hour * count;
  }

  // Halachic-times record of date s at place pl ({lat, lon}): one moment
  // (milliseconds since 1970 UTC) or null per key; all null for a date or
  // place that cannot be used.
  function zmanim(s, pl) {
    var lat = pl ? Number(pl.lat) : NaN,
      lon = pl ? Number(pl.lon) : NaN;
    var base = isFinite(lat) && isFinite(lon) ? dayNum(s) * DAY : NaN;
    var at = function (deg, rise) {
      return sunUTC(s, lat, lon, deg, rise);
    };
    var netz = at(0.833, true),
      shkia = at(0.833, false);
    var alot = at(16.1, true),
      dusk = at(16.1, false);
    var noon = noonUTC(s, lon);
    var gra = span(netz, shkia, 12),
      mga = span(alot, dusk, 12);
    var minutes = {
      alot: alot,
      misheyakir: at(11.5, true),
      netz: netz,
      shmaMGA: times(alot, mga, 3),
      shmaGRA: times(netz, gra, 3),
      tfilaMGA: times(alot, mga, 4),
      tfilaGRA: times(netz, gra, 4),
      chatzot: noon,
      minchaG: gra === null ? null : later(noon, Math.max(gra / 2, 30)),
      minchaK: times(netz, gra, 9.5),
      plag: times(netz, gra, 10.75),
      shkia: shkia,
      tzeit: at(8.5, false),
      rt: later(shkia, 72)
    };
    var out = {};
    for (var k in minutes) {
      var v = minutes[k] === null ? NaN : base + minutes[k] * MINUTE;
      out[k] = isFinite(v) ? v : null;
    }
    return out;
  }

  // ---- Time texts ---------------------------------------------------------------

  function minuteOf(ms, mode) {
    if (mode === "up") return Math.ceil(ms / MINUTE);
    if (mode === "down") return Math.floor(ms / MINUTE);
    return Math.floor(ms / MINUTE + 0.5);
  }

  function two(v) {
    return ("0" + v).slice(-2);
  }

  // One time formatter per zone, made on first use: making a formatter costs
  // far more than using one, and a week of times asks for about a hundred.
  var timeFormats = Object.create(null);

  function timeFormat(tz) {
    if (!(tz in timeFormats)) {
      try {
        timeFormats[tz] = new Intl.DateTimeFormat("en-GB", {
          hour: "2-digit",
          minute: "2-digit",
          hourCycle: "h23",
          timeZone: tz
        });
      } catch (e) {
        timeFormats[tz] = null;
      }
    }
    return timeFormats[tz];
  }

  // Wall-clock HH:MM of moment ms in IANA zone tz, rounded up, down or (any
  // other mode) to the nearest minute; "—" for no moment or an unknown zone.
  function hhmm(ms, tz, mode) {
    if (typeof ms !== "number" || !isFinite(ms) || typeof tz !== "string" || !tz) return "—";
    var format = timeFormat(tz);
    if (!format) return "—";
    try {
      var parts = format.formatToParts(new Date(minuteOf(ms, mode) * MINUTE));
      var h = "",
        m = "";
      for (var i = 0; i < parts.length; i++) {
        if (parts[i].type === "hour") h = parts[i].value;
        else if (parts[i].type === "minute") m = parts[i].value;
      }
      return h && m ? two(h) + ":" + two(m) : "—";
    } catch (e) {
      return "—";
    }
  }

  // Minutes since midnight of a time text H:MM or HH:MM; NaN for anything else.
  function toMin(t) {
    var m = /^(\d{1,2}):(\d{2})$/.exec(typeof t === "string" ? t : "");
    if (!m || +m[1] > 23 || +m[2] > 59) return NaN;
    return +m[1] * 60 + +m[2];
  }

  // Time text of a number of minutes, rounded to the minute and brought into
  // one day (-10 is 23:50, 1450 is 00:10); "—" for a value that is no number.
  function fromMin(m) {
    var r = Math.round(Number(m));
    if (!isFinite(r)) return "—";
    r = ((r % 1440) + 1440) % 1440;
    return two(Math.floor(r / 60)) + ":" + two(r % 60);
  }

  return {
    pad: pad,
    ymd: ymd,
    parse: parse,
    addDays: addDays,
    wd: wd,
    hd: hd,
    gem: gem,
    heb: heb,
    year: year,
    dateOf: dateOf,
    P: P,
    festival: festival,
    tishreiSlots: tishreiSlots,
    schedule: schedule,
    shabbatOf: shabbatOf,
    parasha: parasha,
    special: special,
    dayNote: dayNote,
    omerDay: omerDay,
    dafYomi: dafYomi,
    zmanim: zmanim,
    sunUTC: sunUTC,
    noonUTC: noonUTC,
    hhmm: hhmm,
    toMin: toMin,
    fromMin: fromMin
  };
})();
