// Board model: the board document with its vocabulary tables and cleaning
// rules, and the times and lists of a week and a day computed from it.
// Pure: no page, no network, nothing thrown. Values that are not acceptable
// fall back to their defaults, are clamped, cut or dropped. Needs Cal.
var Core = (function () {
  var DASH = "\u2014";
  var hasOwn = Object.prototype.hasOwnProperty;
  // Stands in for a member that is not an object; has no prototype, so no
  // member name read from it can reach Object.prototype.
  var NONE = Object.freeze(Object.create(null));

  // Places offered by the editor: 24 in the Land of Israel, then 16 abroad.
  // `candle` is the candle-lighting minutes proposed when a place is chosen.
  var CITIES = [
    { key: "jerusalem", name: "ירושלים", lat: 31.778, lon: 35.235, tz: "Asia/Jerusalem", israel: true, candle: 40 },
    { key: "bneibrak", name: "בני ברק", lat: 32.084, lon: 34.834, tz: "Asia/Jerusalem", israel: true, candle: 20 },
    { key: "beitshemesh", name: "בית שמש", lat: 31.747, lon: 34.988, tz: "Asia/Jerusalem", israel: true, candle: 20 },
    { key: "modiinilit", name: "מודיעין עילית", lat: 31.933, lon: 35.043, tz: "Asia/Jerusalem", israel: true, candle: 20 },
    { key: "beitar", name: "ביתר עילית", lat: 31.697, lon: 35.116, tz: "Asia/Jerusalem", israel: true, candle: 20 },
    { key: "elad", name: "אלעד", lat: 32.052, lon: 34.951, tz: "Asia/Jerusalem", israel: true, candle: 20 },
    { key: "petahtikva", name: "פתח תקווה", lat: 32.087, lon: 34.887, tz: "Asia/Jerusalem", israel: true, candle: 20 },
    { key: "telaviv", name: "תל אביב", lat: 32.080, lon: 34.781, tz: "Asia/Jerusalem", israel: true, candle: 20 },
    { key: "haifa", name: "חיפה", lat: 32.794, lon: 34.990, tz: "Asia/Jerusalem", israel: true, candle: 30 },
    { key: "tzfat", name: "צפת", lat: 32.965, lon: 35.496, tz: "Asia/Jerusalem", israel: true, candle: 20 },
    { key: "tveria", name: "טבריה", lat: 32.795, lon: 35.531, tz: "Asia/Jerusalem", israel: true, candle: 20 },
    { key: "ashdod", name: "אשדוד", lat: 31.804, lon: 34.655, tz: "Asia/Jerusalem", israel: true, candle: 20 },
    { key: "netanya", name: "נתניה", lat: 32.332, lon: 34.860, tz: "Asia/Jerusalem", israel: true, candle: 20 },
    { key: "rehovot", name: "רחובות", lat: 31.894, lon: 34.811, tz: "Asia/Jerusalem", israel: true, candle: 20 },
    { key: "beersheva", name: "באר שבע", lat: 31.252, lon: 34.791, tz: "Asia/Jerusalem", israel: true, candle: 20 },
    { key: "kiryatgat", name: "קרית גת", lat: 31.610, lon: 34.765, tz: "Asia/Jerusalem", israel: true, candle: 20 },
    { key: "emanuel", name: "עמנואל", lat: 32.161, lon: 35.139, tz: "Asia/Jerusalem", israel: true, candle: 20 },
    { key: "harish", name: "חריש", lat: 32.460, lon: 35.040, tz: "Asia/Jerusalem", israel: true, candle: 20 },
    { key: "rechasim", name: "רכסים", lat: 32.750, lon: 35.100, tz: "Asia/Jerusalem", israel: true, candle: 20 },
    { key: "ofakim", name: "אופקים", lat: 31.310, lon: 34.620, tz: "Asia/Jerusalem", israel: true, candle: 20 },
    { key: "netivot", name: "נתיבות", lat: 31.420, lon: 34.590, tz: "Asia/Jerusalem", israel: true, candle: 20 },
    { key: "arad", name: "ערד", lat: 31.260, lon: 35.210, tz: "Asia/Jerusalem", israel: true, candle: 20 },
    { key: "kiryatyearim", name: "קרית יערים", lat: 31.805, lon: 35.103, tz: "Asia/Jerusalem", israel: true, candle: 20 },
    { key: "ashkelon", name: "אשקלון", lat: 31.669, lon: 34.571, tz: "Asia/Jerusalem", israel: true, candle: 20 },
    { key: "brooklyn", name: "ניו יורק (ברוקלין)", lat: 40.650, lon: -73.950, tz: "America/New_York", israel: false, candle: 18 },
    { key: "lakewood", name: "לייקווד", lat: 40.096, lon: -74.217, tz: "America/New_York", israel: false, candle: 18 },
    { key: "monsey", name: "מונסי", lat: 41.111, lon: -74.069, tz: "America/New_York", israel: false, candle: 18 },
    { key: "chicago", name: "שיקגו", lat: 41.878, lon: -87.630, tz: "America/Chicago", israel: false, candle: 18 },
    { key: "la", name: "לוס אנג'לס", lat: 34.052, lon: -118.244, tz: "America/Los_Angeles", israel: false, candle: 18 },
    { key: "miami", name: "מיאמי", lat: 25.762, lon: -80.192, tz: "America/New_York", israel: false, candle: 18 },
    { key: "montreal", name: "מונטריאול", lat: 45.502, lon: -73.567, tz: "America/Toronto", israel: false, candle: 18 },
    { key: "toronto", name: "טורונטו", lat: 43.653, lon: -79.383, tz: "America/Toronto", israel: false, candle: 18 },
    { key: "london", name: "לונדון", lat: 51.507, lon: -0.128, tz: "Europe/London", israel: false, candle: 18 },
    { key: "manchester", name: "מנצ'סטר", lat: 53.480, lon: -2.242, tz: "Europe/London", israel: false, candle: 18 },
    { key: "antwerp", name: "אנטוורפן", lat: 51.219, lon: 4.402, tz: "Europe/Brussels", israel: false, candle: 18 },
    { key: "paris", name: "פריז", lat: 48.857, lon: 2.352, tz: "Europe/Paris", israel: false, candle: 18 },
    { key: "zurich", name: "ציריך", lat: 47.377, lon: 8.541, tz: "Europe/Zurich", israel: false, candle: 18 },
    { key: "johannesburg", name: "יוהנסבורג", lat: -26.204, lon: 28.047, tz: "Africa/Johannesburg", israel: false, candle: 18 },
    { key: "melbourne", name: "מלבורן", lat: -37.814, lon: 144.963, tz: "Australia/Melbourne", israel: false, candle: 18 },
    { key: "buenosaires", name: "בואנוס איירס", lat: -34.604, lon: -58.382, tz: "America/Argentina/Buenos_Aires", israel: false, candle: 18 }
  ];

  // Time zones offered for a place of the user's own.
  var TZS = [
    "Asia/Jerusalem", "Europe/London", "Europe/Paris", "Europe/Brussels",
    "Europe/Zurich", "Europe/Moscow", "America/New_York", "America/Chicago",
    "America/Denver", "America/Los_Angeles", "America/Toronto",
    "America/Argentina/Buenos_Aires", "America/Sao_Paulo",
    "Africa/Johannesburg", "Australia/Melbourne", "Australia/Sydney"
  ];

  // Kinds of announcement: the sign shown above it and the kind's name.
  var KINDS = {
    msg: { sign: "📢", name: "הודעה" },
    mazal: { sign: "🎉", name: "מזל טוב" },
    shiur: { sign: "📖", name: "שיעור" },
    ilui: { sign: "🕯\uFE0F", name: "לעילוי נשמת" },
    thanks: { sign: "💛", name: "תודה" }
  };

  // What a screen zone may hold, with the name the editor shows.
  var ZONES = {
    pray: "תפילות ושבת",
    zmanim: "זמני היום",
    slides: "מודעות",
    media: "תמונות ודפים",
    none: "כלום"
  };

  // Colour themes: `a` main colour and `g` accent, used by the screen;
  // `s` light tint and `t` dark tone, carried along.
  var THEMES = {
    blue: { name: "כחול וזהב", a: "#0b1d49", g: "#f0c04f", s: "#eef3ff", t: "#0b1d49" },
    green: { name: "ירוק", a: "#0f5a43", g: "#f2c14e", s: "#e9f7f0", t: "#0f4d3a" },
    wine: { name: "בורדו", a: "#6b1530", g: "#f0c04f", s: "#fff0f3", t: "#5c1229" },
    purple: { name: "סגול", a: "#43217a", g: "#f5c542", s: "#f3edff", t: "#3d1f6e" },
    brown: { name: "חום עתיק", a: "#5a3a1a", g: "#e8c070", s: "#fbf4e8", t: "#4a2f14" },
    black: { name: "שחור וזהב", a: "#1b1b1f", g: "#d9b44a", s: "#f4f1e8", t: "#1b1b1f" }
  };

  // The halachic times of the day in their canonical order, and their labels.
  var ZORDER = [
    "alot", "misheyakir", "netz", "shmaMGA", "shmaGRA", "tfilaMGA",
    "tfilaGRA", "chatzot", "minchaG", "minchaK", "plag", "shkia", "tzeit"
  ];
  var ZL = {
    alot: "עלות השחר",
    misheyakir: "זמן טלית ותפילין",
    netz: "הנץ החמה",
    shmaMGA: "סוף זמן ק״ש מג״א",
    shmaGRA: "סוף זמן ק״ש גר״א",
    tfilaMGA: "סוף זמן תפילה מג״א",
    tfilaGRA: "סוף זמן תפילה גר״א",
    chatzot: "חצות היום",
    minchaG: "מנחה גדולה",
    minchaK: "מנחה קטנה",
    plag: "פלג המנחה",
    shkia: "שקיעה",
    tzeit: "צאת הכוכבים"
  };

  // The bases a prayer time may be counted from, with the editor's words.
  // Friday and Shabbat rows may use all of them, weekday rows only RELWEEK.
  var REL = {
    candle: "הדלקת נרות",
    shkia: "השקיעה",
    netz: "הנץ החמה",
    plag: "פלג המנחה",
    minchaG: "מנחה גדולה",
    chatzot: "חצות היום",
    tzeit: "צאת הכוכבים",
    out: "צאת השבת"
  };
  var RELWEEK = ["shkia", "netz", "plag", "minchaG", "chatzot", "tzeit"];

  // Weekday names, Sunday first; a weekday's digit is its place here.
  var DL = ["א׳", "ב׳", "ג׳", "ד׳", "ה׳", "ו׳", "ש׳"];
  var DAYS = ["ראשון", "שני", "שלישי", "רביעי", "חמישי", "שישי", "שבת"];

  // Beginnings are rounded up and deadlines down, so that a time shown is
  // never too early for a beginning nor too late for a deadline.
  var ROUND = {
    alot: "up", misheyakir: "up", netz: "up", minchaG: "up", minchaK: "up",
    plag: "up", tzeit: "up", chatzot: "",
    shmaMGA: "down", shmaGRA: "down", tfilaMGA: "down", tfilaGRA: "down",
    shkia: "down"
  };

  var TILES = [
    "alot", "misheyakir", "netz", "shmaMGA", "shmaGRA", "tfilaGRA",
    "chatzot", "minchaG", "plag", "shkia", "tzeit"
  ];
  var SHUL = "בית הכנסת";
  var MY_PLACE = "המקום שלי";
  var CANDLE_ROW = "הדלקת נרות";
  var LOGO_FILE = /^[a-z0-9]{6,40}\.(jpg|png|webp)$/;
  var MEDIA_FILE = /^[a-z0-9]{6,40}\.(jpg|png|webp|gif|pdf)$/;
  var REMOTE_ID = /^[a-z0-9]{8,16}$/;
  var REMOTE_KEY = /^[a-z0-9]{10,40}$/;
  var DATE_TEXT = /^[0-9]{4}-[0-9]{2}-[0-9]{2}$/;
  var TIME_TEXT = /^([01][0-9]|2[0-3]):[0-5][0-9]$/;
  var SURROGATE = /[\uD800-\uDFFF]/;
  var ESC = { "&": "&amp;", "<": "&lt;", ">": "&gt;", "\"": "&quot;", "'": "&#39;" };

  var CITY_BY_KEY = Object.create(null);
  CITIES.forEach(function (c) { CITY_BY_KEY[c.key] = c; });

  // --- small value rules ---

  function isObj(v) {
    return v !== null && typeof v === "object" && !Array.isArray(v);
  }

  function obj(v) {
    return isObj(v) ? v : NONE;
  }

  function list(v) {
    return Array.isArray(v) ? v : [];
  }

  // True when `k` is a text naming an own member of `map`; member names
  // inherited from Object.prototype ("constructor", "__proto__") never are.
  function own(map, k) {
    return typeof k === "string" && hasOwn.call(map, k);
  }

  function has(ms) {
    return typeof ms === "number" && isFinite(ms);
  }

  function filled(v) {
    return typeof v === "string" && v !== "";
  }

  // A text cut to at most `max` UTF-16 code units (200 without a positive
  // `max`), at whole characters; anything that is not a text is empty.
  // Every text the board keeps is cut here.
  function str(v, max) {
    if (typeof v !== "string") return "";
    var limit = typeof max === "number" && max > 0 ? max : 200;
    var head = v.slice(0, limit);
    return SURROGATE.test(head) ? wholeChars(v, limit) : head;
  }

  // The characters from the start of `text` that fit in `limit` code units,
  // copied a run at a time. A surrogate pair that would straddle the limit
  // is left out whole, and a lone half of a pair is dropped and takes no
  // room: it is no character, and JSON would store it as an escape such as
  // \ud83d.
  function wholeChars(text, limit) {
    var runs = [];
    var from = 0; // start of the run not yet copied
    var size = 0; // code units kept, that run included
    var i = 0;
    while (i < text.length) {
      var width = widthAt(text, i);
      if (size + width > limit) break;
      if (width === 0) {
        runs.push(text.slice(from, i));
        from = i + 1;
      }
      size += width;
      i += width || 1;
    }
    runs.push(text.slice(from, i));
    return runs.join("");
  }

  // Code units of the character at `i`: 1, 2 for a surrogate pair, 0 for a
  // lone half of one.
  function widthAt(text, i) {
    var unit = text.charCodeAt(i);
    if (unit < 0xd800 || unit > 0xdfff) return 1;
    var next = text.charCodeAt(i + 1);
    return unit <= 0xdbff && next >= 0xdc00 && next <= 0xdfff ? 2 : 0;
  }

  // A number as the browser converts it (empty text, null and false are 0,
  // true is 1), clamped into lo..hi and not rounded; what is not a finite
  // number (absent, objects, non-numeric texts) takes `def`.
  function num(v, lo, hi, def) {
    var t = typeof v;
    var n = t === "number" || t === "string" || t === "boolean" || v === null ? Number(v) : NaN;
    if (!isFinite(n)) return def;
    return n < lo ? lo : n > hi ? hi : n;
  }

  // A flag is on unless it holds exactly false.
  function flag(v) {
    return v !== false;
  }

  function match(v, re) {
    return typeof v === "string" && re.test(v) ? v : "";
  }

  // The shape of a date text, YYYY-MM-DD; the values are not checked.
  function okDate(s) {
    return typeof s === "string" && DATE_TEXT.test(s);
  }

  // A time text, 00:00 to 23:59 with two-digit hours.
  function okTime(s) {
    return typeof s === "string" && TIME_TEXT.test(s);
  }

  // A text (or number) made safe for markup; anything else is empty.
  function esc(s) {
    var t = typeof s;
    if (t !== "string" && t !== "number" && t !== "boolean") return "";
    return String(s).replace(/[&<>"']/g, function (c) { return ESC[c]; });
  }

  function today() {
    return Cal.ymd(new Date());
  }

  // Day and month without leading zeros, 5.3 for 5 March; shortY adds the
  // year's last two digits, 5.3.25. Empty for a text that is not a date.
  function short(s) {
    if (!okDate(s)) return "";
    return Number(s.slice(8, 10)) + "." + Number(s.slice(5, 7));
  }

  function shortY(s) {
    return okDate(s) ? short(s) + "." + s.slice(2, 4) : "";
  }

  // The time now in base 36 and four random base-36 digits.
  function newId() {
    var r = Math.floor(Math.random() * Math.pow(36, 4)).toString(36);
    return Date.now().toString(36) + ("000" + r).slice(-4);
  }

  // The first `max` items of a list, each cleaned by `clean` (holes included).
  function take(v, max, clean) {
    var out = [];
    for (var i = 0; i < v.length && i < max; i++) out.push(clean(v[i]));
    return out;
  }

  // --- the board document ---

  // The places-table row of `key`, or null.
  function cityOf(key) {
    return own(CITY_BY_KEY, key) ? CITY_BY_KEY[key] : null;
  }

  function zone(v, def) {
    return own(ZONES, v) ? v : def;
  }

  // Each zone keeps a zone key; the centre is never empty; and no content is
  // shown twice: the centre wins over the right and the right over the left.
  function layoutOf(l) {
    l = obj(l);
    var r = zone(l.r, "pray");
    var c = zone(l.c, "slides");
    var left = zone(l.l, "zmanim");
    if (c === "none") c = "slides";
    if (r === c) r = "none";
    if (left !== "none" && (left === c || left === r)) left = "none";
    return { r: r, c: c, l: left };
  }

  function tiles(v) {
    if (!Array.isArray(v)) return TILES.slice();
    var out = [];
    for (var i = 0; i < v.length; i++) if (own(ZL, v[i])) out.push(v[i]);
    return out;
  }

  // The link to the remote-editing site, or null unless id and key are sound.
  function remote(v) {
    v = obj(v);
    var id = match(v.id, REMOTE_ID);
    var key = match(v.key, REMOTE_KEY);
    if (!id || !key) return null;
    return { id: id, key: key, rev: num(v.rev, 0, 1e9, 0) };
  }

  // The settings record from any value, member by member in written order;
  // members not known here are dropped.
  function settings(x) {
    x = obj(x);
    return {
      shul: str(x.shul, 80) || SHUL,
      sub: str(x.sub, 120),
      city: x.city === "custom" || cityOf(x.city) ? x.city : "jerusalem",
      cname: str(x.cname, 40),
      lat: num(x.lat, -66, 66, 31.778),
      lon: num(x.lon, -180, 180, 35.235),
      tz: TZS.indexOf(x.tz) >= 0 ? x.tz : "Asia/Jerusalem",
      israel: flag(x.israel),
      candle: num(x.candle, 0, 60, 40),
      outMode: x.outMode === "min" ? "min" : "deg",
      outMin: num(x.outMin, 15, 90, 40),
      rt: flag(x.rt),
      round5: flag(x.round5),
      theme: own(THEMES, x.theme) ? x.theme : "blue",
      tiles: tiles(x.tiles),
      wz: [],
      secs: num(x.secs, 5, 60, 12),
      showSec: flag(x.showSec),
      ticker: str(x.ticker, 600),
      tickSpeed: num(x.tickSpeed, 20, 200, 60),
      showPray: flag(x.showPray),
      showZ: flag(x.showZ),
      showShab: flag(x.showShab),
      prayTitle: str(x.prayTitle, 40),
      layout: layoutOf(x.layout),
      logo: match(x.logo, LOGO_FILE),
      mediaSecs: num(x.mediaSecs, 3, 600, 10),
      remote: remote(x.remote)
    };
  }

  function base(z, week) {
    if (week) return RELWEEK.indexOf(z) >= 0 ? z : "shkia";
    return own(REL, z) ? z : "shkia";
  }

  // One prayer row; a weekday row (`week` true) also carries its `days`:
  // digits 0 to 5 in the order given, at most six.
  function row(x, week) {
    x = obj(x);
    var r = {
      n: str(x.n, 60),
      mode: x.mode === "rel" ? "rel" : "fixed",
      v: okTime(x.v) ? x.v : "",
      z: base(x.z, week),
      o: num(x.o, -300, 300, 0)
    };
    if (week) r.days = typeof x.days === "string" ? x.days.replace(/[^0-5]/g, "").slice(0, 6) : "01234";
    return r;
  }

  // Weekdays of an announcement or picture: each digit 0 to 6 once, sorted.
  function showDays(v) {
    if (typeof v !== "string") return "0123456";
    var out = "";
    for (var d = 0; d < 7; d++) if (v.indexOf(String(d)) >= 0) out += d;
    return out;
  }

  // Adds the members that decide when an announcement or picture is shown.
  function whenShown(x, e) {
    e.on = flag(x.on);
    e.from = okDate(x.from) ? x.from : "";
    e.to = okDate(x.to) ? x.to : "";
    e.days = showDays(x.days);
    e.t1 = okTime(x.t1) ? x.t1 : "";
    e.t2 = okTime(x.t2) ? x.t2 : "";
    return e;
  }

  // One clean announcement from any value; an empty id gets a fresh one.
  function slide(x) {
    x = obj(x);
    return whenShown(x, {
      id: str(x.id, 40) || newId(),
      k: own(KINDS, x.k) ? x.k : "msg",
      title: str(x.title, 80),
      text: str(x.text, 400),
      sub: str(x.sub, 80)
    });
  }

  // One clean picture or PDF page entry; `file` is empty when unacceptable.
  function media(x) {
    x = obj(x);
    var file = match(x.file, MEDIA_FILE);
    var e = whenShown(x, {
      id: str(x.id, 40) || newId(),
      file: file,
      name: str(x.name, 80),
      pdf: /\.pdf$/.test(file)
    });
    e.secs = num(x.secs, 0, 600, 0);
    return e;
  }

  // Portion-name overrides: of the first 500 keys, those shaped as date
  // texts whose value is a text, cut to 60.
  function overrides(v) {
    var out = {};
    if (!isObj(v)) return out;
    var keys = Object.keys(v);
    for (var i = 0; i < keys.length && i < 500; i++) {
      var k = keys[i];
      if (okDate(k) && typeof v[k] === "string") out[k] = str(v[k], 60);
    }
    return out;
  }

  function welcome() {
    return slide({
      k: "msg",
      title: "ברוכים הבאים",
      text: "נא לשמור על קדושת בית הכנסת ועל השקט בזמן התפילה"
    });
  }

  // A new document; each call makes a fresh id for its welcome announcement.
  function blank() {
    return {
      v: 1,
      settings: settings(NONE),
      rows: {
        fri: [row({ n: "מנחה וקבלת שבת", mode: "rel", z: "candle", o: 10 }, false)],
        shab: [
          row({ n: "שחרית", v: "08:00" }, false),
          row({ n: "מנחה", mode: "rel", z: "shkia", o: -40 }, false),
          row({ n: "ערבית מוצאי שבת", mode: "rel", z: "out", o: 0 }, false)
        ],
        week: [
          row({ n: "שחרית", v: "06:30", days: "012345" }, true),
          row({ n: "מנחה", mode: "rel", z: "shkia", o: -15, days: "01234" }, true),
          row({ n: "ערבית", v: "20:00", days: "01234" }, true)
        ]
      },
      slides: [welcome()],
      media: [],
      over: {}
    };
  }

  function shabRow(x) { return row(x, false); }
  function weekRow(x) { return row(x, true); }
  function hasFile(e) { return e.file !== ""; }

  // A new, clean document from any value; a value that is not an object
  // gives a new document. Members not known here are dropped.
  function normalize(d) {
    var D = blank();
    if (!isObj(d)) return D;
    var rows = obj(d.rows);
    D.settings = settings(d.settings);
    if (Array.isArray(rows.fri)) D.rows.fri = take(rows.fri, 12, shabRow);
    if (Array.isArray(rows.shab)) D.rows.shab = take(rows.shab, 12, shabRow);
    if (Array.isArray(rows.week)) D.rows.week = take(rows.week, 10, weekRow);
    if (Array.isArray(d.slides)) D.slides = take(d.slides, 60, slide);
    D.media = take(list(d.media), 40, media).filter(hasFile);
    D.over = overrides(d.over);
    return D;
  }

  // The place record {name, lat, lon, tz, israel} of a settings record: from
  // the places table, or, for "custom", the user's own coordinates, read by
  // the cleaning rules so that settings not yet cleaned give a sound place.
  function place(S) {
    S = obj(S);
    var c = cityOf(S.city);
    if (c) return { name: c.name, lat: c.lat, lon: c.lon, tz: c.tz, israel: c.israel };
    return {
      name: str(S.cname, 40) || MY_PLACE,
      lat: num(S.lat, -66, 66, 31.778),
      lon: num(S.lon, -180, 180, 35.235),
      tz: TZS.indexOf(S.tz) >= 0 ? S.tz : "Asia/Jerusalem",
      israel: flag(S.israel)
    };
  }

  function inWindow(x, nowMin) {
    var a = okTime(x.t1) ? Cal.toMin(x.t1) : 0;
    var b = okTime(x.t2) ? Cal.toMin(x.t2) : 1440;
    if (a <= b) return nowMin >= a && nowMin < b;
    return nowMin >= a || nowMin < b;
  }

  // Whether an announcement or picture is shown on date `s` at minute
  // `nowMin` of the place's day. Without a minute the daily window is not
  // tested; a window whose start is after its end runs across midnight,
  // while the date and weekday tests stay with `s`.
  function liveAt(x, s, nowMin) {
    if (!isObj(x) || x.on === false) return false;
    s = typeof s === "string" ? s : "";
    if (okDate(x.from) && s < x.from) return false;
    if (okDate(x.to) && s > x.to) return false;
    var days = typeof x.days === "string" ? x.days : "";
    if (days && !(okDate(s) && days.indexOf(String(Cal.wd(s))) >= 0)) return false;
    if (typeof nowMin === "number" && (okTime(x.t1) || okTime(x.t2))) return inWindow(x, nowMin);
    return true;
  }

  // The part of the board the remote-editing site holds: {v, rows, slides,
  // ticker, over, shul}, sharing the document's own lists.
  function exportRemote(D) {
    D = obj(D);
    var S = obj(D.settings);
    return { v: 1, rows: D.rows, slides: D.slides, ticker: S.ticker, over: D.over, shul: S.shul };
  }

  // The board with the remote-edited parts of `r` put in: rows, announcements
  // and overrides when the record has them, and always its running line.
  // Pictures and every other setting stay the board's own.
  function applyRemote(D, r) {
    if (!isObj(r)) return D;
    var B = obj(D);
    var N = normalize({
      settings: B.settings,
      media: B.media,
      rows: r.rows !== undefined && r.rows !== null ? r.rows : B.rows,
      slides: Array.isArray(r.slides) ? r.slides : B.slides,
      over: isObj(r.over) ? r.over : B.over
    });
    N.settings.ticker = str(r.ticker, 600);
    return N;
  }

  // The print page's hooks: this board prints nothing of its own.
  function unpack(x) {
    return x;
  }

  function kitParts() {
    return { title: "", css: "", body: "" };
  }

  // --- the week and the day ---

  // One day of the week at a place: the halachic moments, their wall-clock
  // texts rounded by ROUND, and the notes of the day.
  function dayRecord(date, pl) {
    var z = Cal.zmanim(date, pl);
    var t = {};
    ZORDER.forEach(function (k) { t[k] = Cal.hhmm(z[k], pl.tz, ROUND[k]); });
    return { date: date, z: z, t: t, notes: Cal.dayNote(date, pl.israel) };
  }

  // The moment `ms` moved by `min` minutes, formatted; "—" without a moment.
  function shifted(ms, min, tz, mode) {
    return has(ms) ? Cal.hhmm(ms + min * 60000, tz, mode) : DASH;
  }

  function endOfShabbat(S, z, tz) {
    if (S.outMode === "min") return shifted(z.shkia, S.outMin, tz, "up");
    return Cal.hhmm(z.tzeit, tz, "up");
  }

  function overrideOf(D, sh) {
    var over = obj(obj(D).over);
    return own(over, sh) && typeof over[sh] === "string" ? over[sh] : "";
  }

  // The formatted halachic time `key` of day `i` of the week, or "—".
  function dayTime(w, i, key) {
    var d = typeof i === "number" && i % 1 === 0 && i >= 0 && i < 7 ? w.days[i] : null;
    return d && own(d.t, key) ? d.t[key] : DASH;
  }

  // A prayer row's time on day `i`: its fixed time, or its base moved by
  // its offset. With round5 on, a time before its base is rounded down to
  // five minutes and one after it up; an offset of 0 is never rounded.
  function rowTime(w, S, x, i) {
    var r = row(x, false);
    if (r.mode !== "rel") return r.v || DASH;
    var b = r.z === "candle" ? w.candle : r.z === "out" ? w.out : dayTime(w, i, r.z);
    if (!okTime(b)) return DASH;
    var m = Cal.toMin(b) + r.o;
    if (S.round5 && r.o < 0) m = Math.floor(m / 5) * 5;
    if (S.round5 && r.o > 0) m = Math.ceil(m / 5) * 5;
    return Cal.fromMin(m);
  }

  // Everything of a week that comes from the calendar: the seven days, the
  // Shabbat times, the computed reading, the special Shabbatot and the
  // Hebrew date of the Shabbat.
  function weekTimes(sh, pl, S) {
    var days = [];
    for (var i = 0; i < 7; i++) days.push(dayRecord(Cal.addDays(sh, i - 6), pl));
    return {
      days: days,
      candle: shifted(days[5].z.shkia, -S.candle, pl.tz, "down"),
      out: endOfShabbat(S, days[6].z, pl.tz),
      rt: Cal.hhmm(days[6].z.rt, pl.tz, "up"),
      reading: Cal.parasha(sh, pl.israel),
      special: Cal.special(sh, pl.israel),
      heb: Cal.heb(sh, true)
    };
  }

  // Formatting a week's times asks the platform for about a hundred
  // formatters, while the screen asks for the same week again and again; the
  // calendar part of a week depends only on the keys below, so it is kept
  // here. Cleared whole when it grows past a few months of weeks.
  var weekCache = Object.create(null);
  var weekCount = 0;

  function cachedWeek(sh, pl, S) {
    var key = [sh, pl.lat, pl.lon, pl.tz, pl.israel, S.candle, S.outMode, S.outMin].join("|");
    if (!weekCache[key]) {
      if (weekCount >= 32) {
        weekCache = Object.create(null);
        weekCount = 0;
      }
      weekCache[key] = weekTimes(sh, pl, S);
      weekCount++;
    }
    return weekCache[key];
  }

  function assign(to, from) {
    for (var k in from) to[k] = from[k];
    return to;
  }

  // A copy of a kept day record, so that callers never change the kept one.
  function dayCopy(d) {
    return { date: d.date, z: assign({}, d.z), t: assign({}, d.t), notes: d.notes.slice() };
  }

  // The week (Sunday to Shabbat) that holds date text `s`; a text that is
  // not a date means today.
  function week(D, s) {
    var S = settings(obj(D).settings);
    var pl = place(S);
    var sh = Cal.shabbatOf(okDate(s) ? s : today());
    var c = cachedWeek(sh, pl, S);
    var over = overrideOf(D, sh);
    var w = {
      shabbat: sh,
      place: pl,
      days: c.days.map(dayCopy),
      candle: c.candle,
      out: c.out,
      rt: c.rt,
      parasha: over || c.reading.name,
      fest: !over && c.reading.fest === true,
      special: c.special.slice(),
      heb: c.heb
    };
    w.time = function (r, dayIdx) { return rowTime(w, S, r, dayIdx); };
    return w;
  }

  // Named rows of one list that apply on weekday `i`, timed on that day.
  function addRows(out, rows, weekday, w, i) {
    list(rows).forEach(function (x) {
      var r = row(x, weekday);
      if (r.n && (!weekday || r.days.indexOf(String(i)) >= 0)) out.push({ n: r.n, t: w.time(r, i) });
    });
  }

  // The day's prayers: Shabbat rows on Shabbat; otherwise the weekday rows
  // of that weekday, and on Friday candle lighting and the Friday rows too.
  // Entries without a time are dropped; the rest sorted by time, ties kept
  // in this order.
  function prayers(D, w, i) {
    var rows = obj(obj(D).rows);
    var out = [];
    if (i === 6) addRows(out, rows.shab, false, w, 6);
    else addRows(out, rows.week, true, w, i);
    if (i === 5) {
      out.push({ n: CANDLE_ROW, t: w.candle, hl: true });
      addRows(out, rows.fri, false, w, 5);
    }
    return out.filter(function (e) { return okTime(e.t); }).sort(function (a, b) {
      return Cal.toMin(a.t) - Cal.toMin(b.t);
    });
  }

  // What the screen shows for date text `s` (today when it is not a date).
  function day(D, s) {
    s = okDate(s) ? s : today();
    var w = week(D, s);
    var i = Cal.wd(s);
    var d = w.days[i];
    var z = settings(obj(D).settings).tiles.map(function (k) {
      return { k: k, n: ZL[k], t: d.t[k] };
    });
    return { w: w, list: prayers(D, w, i), z: z, notes: d.notes, heb: Cal.heb(s, true), wd: i };
  }

  // Announcements with a title or a text that are shown at `s`, `nowMin`.
  function liveSlides(D, s, nowMin) {
    return list(obj(D).slides).filter(function (x) {
      return isObj(x) && (filled(x.title) || filled(x.text)) && liveAt(x, s, nowMin);
    });
  }

  // Picture entries with a file that are shown at `s`, `nowMin`.
  function liveMedia(D, s, nowMin) {
    return list(obj(D).media).filter(function (x) {
      return isObj(x) && filled(x.file) && liveAt(x, s, nowMin);
    });
  }

  return {
    CITIES: CITIES, TZS: TZS, KINDS: KINDS, ZONES: ZONES, THEMES: THEMES,
    ZORDER: ZORDER, ZL: ZL, REL: REL, RELWEEK: RELWEEK, DL: DL, DAYS: DAYS,
    blank: blank, normalize: normalize, row: row, slide: slide, media: media,
    layoutOf: layoutOf, cityOf: cityOf, place: place, liveAt: liveAt,
    exportRemote: exportRemote, applyRemote: applyRemote,
    esc: esc, str: str, num: num, today: today, okDate: okDate, okTime: okTime,
    short: short, shortY: shortY, unpack: unpack, kitParts: kitParts,
    week: week, day: day, liveSlides: liveSlides, liveMedia: liveMedia
  };
})();
