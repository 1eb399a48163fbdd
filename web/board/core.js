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
    {
      key: "jerusalem",
      name: "ירושלים",
      lat: 31.778,
      lon: 35.235,
      tz: "Asia/Jerusalem",
      israel: true,
      candle: 40
    },
    {
      key: "bneibrak",
      name: "בני ברק",
      lat: 32.084,
      lon: 34.834,
      tz: "Asia/Jerusalem",
      israel: true,
      candle: 20
    },
    {
      key: "beitshemesh",
      name: "בית שמש",
      lat: 31.747,
      lon: 34.988,
      tz: "Asia/Jerusalem",
      israel: true,
      candle: 20
    },
    {
      key: "modiinilit",
      name: "מודיעין עילית",
      lat: 31.933,
      lon: 35.043,
      tz: "Asia/Jerusalem",
      israel: true,
      candle: 20
    },
    {
      key: "beitar",
      name: "ביתר עילית",
      lat: 31.697,
      lon: 35.116,
      tz: "Asia/Jerusalem",
      israel: true,
      candle: 20
    },
    {
      key: "elad",
      name: "אלעד",
      lat: 32.052,
      lon: 34.951,
      tz: "Asia/Jerusalem",
      israel: true,
      candle: 20
    },
    {
      key: "petahtikva",
      name: "פתח תקווה",
      lat: 32.087,
      lon: 34.887,
      tz: "Asia/Jerusalem",
      israel: true,
      candle: 20
    },
    {
      key: "telaviv",
      name: "תל אביב",
      lat: 32.08,
      lon: 34.781,
      tz: "Asia/Jerusalem",
      israel: true,
      candle: 20
    },
    {
      key: "haifa",
      name: "חיפה",
      lat: 32.794,
      lon: 34.99,
      tz: "Asia/Jerusalem",
      israel: true,
      candle: 30
    },
    {
      key: "tzfat",
      name: "צפת",
      lat: 32.965,
      lon: 35.496,
      tz: "Asia/Jerusalem",
      israel: true,
      candle: 20
    },
    {
      key: "tveria",
      name: "טבריה",
      lat: 32.795,
      lon: 35.531,
      tz: "Asia/Jerusalem",
      israel: true,
      candle: 20
    },
    {
      key: "ashdod",
      name: "אשדוד",
      lat: 31.804,
      lon: 34.655,
      tz: "Asia/Jerusalem",
      israel: true,
      candle: 20
    },
    {
      key: "netanya",
      name: "נתניה",
      lat: 32.332,
      lon: 34.86,
      tz: "Asia/Jerusalem",
      israel: true,
      candle: 20
    },
    {
      key: "rehovot",
      name: "רחובות",
      lat: 31.894,
      lon: 34.811,
      tz: "Asia/Jerusalem",
      israel: true,
      candle: 20
    },
    {
      key: "beersheva",
      name: "באר שבע",
      lat: 31.252,
      lon: 34.791,
      tz: "Asia/Jerusalem",
      israel: true,
      candle: 20
    },
    {
      key: "kiryatgat",
      name: "קרית גת",
      lat: 31.61,
      lon: 34.765,
      tz: "Asia/Jerusalem",
      israel: true,
      candle: 20
    },
    {
      key: "emanuel",
      name: "עמנואל",
      lat: 32.161,
      lon: 35.139,
      tz: "Asia/Jerusalem",
      israel: true,
      candle: 20
    },
    {
      key: "harish",
      name: "חריש",
      lat: 32.46,
      lon: 35.04,
      tz: "Asia/Jerusalem",
      israel: true,
      candle: 20
    },
    {
      key: "rechasim",
      name: "רכסים",
      lat: 32.75,
      lon: 35.1,
      tz: "Asia/Jerusalem",
      israel: true,
      candle: 20
    },
    {
      key: "ofakim",
      name: "אופקים",
      lat: 31.31,
      lon: 34.62,
      tz: "Asia/Jerusalem",
      israel: true,
      candle: 20
    },
    {
      key: "netivot",
      name: "נתיבות",
      lat: 31.42,
      lon: 34.59,
      tz: "Asia/Jerusalem",
      israel: true,
      candle: 20
    },
    {
      key: "arad",
      name: "ערד",
      lat: 31.26,
      lon: 35.21,
      tz: "Asia/Jerusalem",
      israel: true,
      candle: 20
    },
    {
      key: "kiryatyearim",
      name: "קרית יערים",
      lat: 31.805,
      lon: 35.103,
      tz: "Asia/Jerusalem",
      israel: true,
      candle: 20
    },
    {
      key: "ashkelon",
      name: "אשקלון",
      lat: 31.669,
      lon: 34.571,
      tz: "Asia/Jerusalem",
      israel: true,
      candle: 20
    },
    {
      key: "brooklyn",
      name: "ניו יורק (ברוקלין)",
      lat: 40.65,
      lon: -73.95,
      tz: "America/New_York",
      israel: false,
      candle: 18
    },
    {
      key: "lakewood",
      name: "לייקווד",
      lat: 40.096,
      lon: -74.217,
      tz: "America/New_York",
      israel: false,
      candle: 18
    },
    {
      key: "monsey",
      name: "מונסי",
      lat: 41.111,
      lon: -74.069,
      tz: "America/New_York",
      israel: false,
      candle: 18
    },
    {
      key: "chicago",
      name: "שיקגו",
      lat: 41.878,
      lon: -87.63,
      tz: "America/Chicago",
      israel: false,
      candle: 18
    },
    {
      key: "la",
      name: "לוס אנג'לס",
      lat: 34.052,
      lon: -118.244,
      tz: "America/Los_Angeles",
      israel: false,
      candle: 18
    },
    {
      key: "miami",
      name: "מיאמי",
      lat: 25.762,
      lon: -80.192,
      tz: "America/New_York",
      israel: false,
      candle: 18
    },
    {
      key: "montreal",
      name: "מונטריאול",
      lat: 45.502,
      lon: -73.567,
      tz: "America/Toronto",
      israel: false,
      candle: 18
    },
    {
      key: "toronto",
      name: "טורונטו",
      lat: 43.653,
      lon: -79.383,
      tz: "America/Toronto",
      israel: false,
      candle: 18
    },
    {
      key: "london",
      name: "לונדון",
      lat: 51.507,
      lon: -0.128,
      tz: "Europe/London",
      israel: false,
      candle: 18
    },
    {
      key: "manchester",
      name: "מנצ'סטר",
      lat: 53.48,
      lon: -2.242,
      tz: "Europe/London",
      israel: false,
      candle: 18
    },
    {
      key: "antwerp",
      name: "אנטוורפן",
      lat: 51.219,
      lon: 4.402,
      tz: "Europe/Brussels",
      israel: false,
      candle: 18
    },
    {
      key: "paris",
      name: "פריז",
      lat: 48.857,
      lon: 2.352,
      tz: "Europe/Paris",
      israel: false,
      candle: 18
    },
    {
      key: "zurich",
      name: "ציריך",
      lat: 47.377,
      lon: 8.541,
      tz: "Europe/Zurich",
      israel: false,
      candle: 18
    },
    {
      key: "johannesburg",
      name: "יוהנסבורג",
      lat: -26.204,
      lon: 28.047,
      tz: "Africa/Johannesburg",
      israel: false,
      candle: 18
    },
    {
      key: "melbourne",
      name: "מלבורן",
      lat: -37.814,
      lon: 144.963,
      tz: "Australia/Melbourne",
      israel: false,
      candle: 18
    },
    {
      key: "buenosaires",
      name: "בואנוס איירס",
      lat: -34.604,
      lon: -58.382,
      tz: "America/Argentina/Buenos_Aires",
      israel: false,
      candle: 18
    }
  ];

  // TZS: the time zones offered for a place of the user's own.
  var TZS = [
    "Asia/Jerusalem",
    "Europe/London",
    "Europe/Paris",
    "Europe/Brussels",
    "Europe/Zurich",
    "Europe/Moscow",
    "America/New_York",
    "America/Chicago",
    "America/Denver",
    "America/Los_Angeles",
    "America/Toronto",
    "America/Argentina/Buenos_Aires",
    "America/Sao_Paulo",
    "Africa/Johannesburg",
    "Australia/Melbourne",
    "Australia/Sydney"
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

  // ZORDER: the keys of the halachic times of the day, in canonical order.
  var ZORDER = [
    "alot",
    "misheyakir",
    "netz",
    "shmaMGA",
    "shmaGRA",
    "tfilaMGA",
    "tfilaGRA",
    "chatzot",
    "minchaG",
    "minchaK",
    "plag",
    "shkia",
    "tzeit"
  ];
  // ZL: the label of each halachic time, by key.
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

  // REL: the bases a prayer time may be counted from, with the editor's
  // words. Friday and Shabbat rows may use all of them, weekday rows only
  // RELWEEK.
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
  // RELWEEK: the bases a weekday row may use.
  var RELWEEK = ["shkia", "netz", "plag", "minchaG", "chatzot", "tzeit"];

  // Weekday names, Sunday first; a weekday's digit is its place here.
  // DL: the short names; DAYS: the full names.
  var DL = ["א׳", "ב׳", "ג׳", "ד׳", "ה׳", "ו׳", "ש׳"];
  var DAYS = ["ראשון", "שני", "שלישי", "רביעי", "חמישי", "שישי", "שבת"];

  // Beginnings are rounded up and deadlines down, so that a time shown is
  // never too early for a beginning nor too late for a deadline.
  var ROUND = {
    alot: "up",
    misheyakir: "up",
    netz: "up",
    minchaG: "up",
    minchaK: "up",
    plag: "up",
    tzeit: "up",
    chatzot: "",
    shmaMGA: "down",
    shmaGRA: "down",
    tfilaMGA: "down",
    tfilaGRA: "down",
    shkia: "down"
  };

  // The halachic times a new board shows on the screen.
  var TILES = [
    "alot",
    "misheyakir",
    "netz",
    "shmaMGA",
    "shmaGRA",
    "tfilaGRA",
    "chatzot",
    "minchaG",
    "plag",
    "shkia",
    "tzeit"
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
  var ESC = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" };

  var CITY_BY_KEY = Object.create(null);
  CITIES.forEach(function (city) {
    CITY_BY_KEY[city.key] = city;
  });

  // --- small value rules ---

  function isObj(value) {
    return value !== null && typeof value === "object" && !Array.isArray(value);
  }

  function obj(value) {
    return isObj(value) ? value : NONE;
  }

  function list(value) {
    return Array.isArray(value) ? value : [];
  }

  // True when `key` is a text naming an own member of `map`; member names
  // inherited from Object.prototype ("constructor", "__proto__") never are.
  function own(map, key) {
    return typeof key === "string" && hasOwn.call(map, key);
  }

  function has(ms) {
    return typeof ms === "number" && isFinite(ms);
  }

  function filled(value) {
    return typeof value === "string" && value !== "";
  }

  // A text cut to at most `max` UTF-16 code units (200 without a positive
  // `max`), at whole characters; anything that is not a text is empty.
  // Every text the board keeps is cut here.
  function str(value, max) {
    if (typeof value !== "string") return "";
    var limit = typeof max === "number" && max > 0 ? max : 200;
    var head = value.slice(0, limit);
    return SURROGATE.test(head) ? wholeChars(value, limit) : head;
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
  function num(value, lo, hi, def) {
    var type = typeof value;
    var converted =
      type === "number" || type === "string" || type === "boolean" || value === null
        ? Number(value)
        : NaN;
    if (!isFinite(converted)) return def;
    return converted < lo ? lo : converted > hi ? hi : converted;
  }

  // A flag is on unless it holds exactly false.
  function flag(value) {
    return value !== false;
  }

  function match(value, pattern) {
    return typeof value === "string" && pattern.test(value) ? value : "";
  }

  // The shape of a date text, YYYY-MM-DD; the values are not checked.
  function okDate(text) {
    return typeof text === "string" && DATE_TEXT.test(text);
  }

  // A time text, 00:00 to 23:59 with two-digit hours.
  function okTime(text) {
    return typeof text === "string" && TIME_TEXT.test(text);
  }

  // A text (or number) made safe for markup; anything else is empty.
  function esc(value) {
    var type = typeof value;
    if (type !== "string" && type !== "number" && type !== "boolean") return "";
    return String(value).replace(/[&<>"']/g, function (ch) {
      return ESC[ch];
    });
  }

  function today() {
    return Cal.ymd(new Date());
  }

  // Day and month without leading zeros, 5.3 for 5 March; shortY adds the
  // year's last two digits, 5.3.25. Empty for a text that is not a date.
  function short(date) {
    if (!okDate(date)) return "";
    return Number(date.slice(8, 10)) + "." + Number(date.slice(5, 7));
  }

  function shortY(date) {
    return okDate(date) ? short(date) + "." + date.slice(2, 4) : "";
  }

  // The time now in base 36 and four random base-36 digits.
  function newId() {
    var random = Math.floor(Math.random() * Math.pow(36, 4)).toString(36);
    return Date.now().toString(36) + ("000" + random).slice(-4);
  }

  // The first `max` items of a list, each cleaned by `clean` (holes included).
  function take(items, max, clean) {
    var out = [];
    for (var i = 0; i < items.length && i < max; i++) out.push(clean(items[i]));
    return out;
  }

  // --- the board document ---

  // The places-table row of `key`, or null.
  function cityOf(key) {
    return own(CITY_BY_KEY, key) ? CITY_BY_KEY[key] : null;
  }

  function zone(value, def) {
    return own(ZONES, value) ? value : def;
  }

  // Each zone keeps a zone key; the centre is never empty; and no content is
  // shown twice: the centre wins over the right and the right over the left.
  function layoutOf(layout) {
    layout = obj(layout);
    var right = zone(layout.r, "pray");
    var centre = zone(layout.c, "slides");
    var left = zone(layout.l, "zmanim");
    if (centre === "none") centre = "slides";
    if (right === centre) right = "none";
    if (left !== "none" && (left === centre || left === right)) left = "none";
    // r: the right zone, c: the centre (the large one), l: the left.
    return { r: right, c: centre, l: left };
  }

  function tiles(value) {
    if (!Array.isArray(value)) return TILES.slice();
    var out = [];
    for (var i = 0; i < value.length; i++) if (own(ZL, value[i])) out.push(value[i]);
    return out;
  }

  // The link to the remote-editing site, or null unless id and key are sound.
  function remote(value) {
    value = obj(value);
    var id = match(value.id, REMOTE_ID);
    var key = match(value.key, REMOTE_KEY);
    if (!id || !key) return null;
    // rev: the last revision of the site's copy that this board has seen.
    return { id: id, key: key, rev: num(value.rev, 0, 1e9, 0) };
  }

  // The night: the screen dims from t1 to t2 when `on` is exactly true; a
  // window whose start is after its end runs across midnight. `days` are the
  // weekdays of the nights, as an announcement's (the empty text: every
  // night). Each member is mended on its own.
  function nightOf(raw) {
    raw = obj(raw);
    return {
      on: raw.on === true,
      t1: okTime(raw.t1) ? raw.t1 : "23:00",
      t2: okTime(raw.t2) ? raw.t2 : "05:30",
      days: showDays(raw.days)
    };
  }

  // The settings record from any value, member by member in written order;
  // members not known here are dropped.
  function settingsOf(raw) {
    raw = obj(raw);
    return {
      shul: str(raw.shul, 80) || SHUL, // the synagogue's name
      sub: str(raw.sub, 120), // the line under the name
      city: raw.city === "custom" || cityOf(raw.city) ? raw.city : "jerusalem",
      cname: str(raw.cname, 40), // the name of a place of the user's own
      lat: num(raw.lat, -66, 66, 31.778),
      lon: num(raw.lon, -180, 180, 35.235),
      tz: TZS.indexOf(raw.tz) >= 0 ? raw.tz : "Asia/Jerusalem", // its time zone
      israel: flag(raw.israel),
      candle: num(raw.candle, 0, 60, 40), // candle lighting, minutes before sunset
      outMode: raw.outMode === "min" ? "min" : "deg",
      outMin: num(raw.outMin, 15, 90, 40),
      rt: flag(raw.rt), // show the Rabbeinu Tam end of Shabbat
      round5: flag(raw.round5), // round counted times to five minutes
      theme: own(THEMES, raw.theme) ? raw.theme : "blue",
      tiles: tiles(raw.tiles), // the halachic times the screen shows
      // the day's page of the Talmud: "" not shown, "z" as the last line of
      // the halachic times, "line" in the reading line under the dates
      daf: raw.daf === "z" || raw.daf === "line" ? raw.daf : "",
      wz: [], // always empty: whatever it held is dropped
      secs: num(raw.secs, 5, 60, 12), // seconds each announcement stays
      showSec: flag(raw.showSec),
      ticker: str(raw.ticker, 600), // the running line
      tickSpeed: num(raw.tickSpeed, 20, 200, 60),
      night: nightOf(raw.night), // the hours the screen dims
      quiet: num(raw.quiet, 0, 120, 0), // minutes of quiet from each prayer's time; 0: none
      showPray: flag(raw.showPray),
      showZ: flag(raw.showZ), // show the halachic times
      showShab: flag(raw.showShab),
      prayTitle: str(raw.prayTitle, 40),
      layout: layoutOf(raw.layout),
      logo: match(raw.logo, LOGO_FILE),
      mediaSecs: num(raw.mediaSecs, 3, 600, 10),
      remote: remote(raw.remote)
    };
  }

  function base(key, weekday) {
    if (weekday) return RELWEEK.indexOf(key) >= 0 ? key : "shkia";
    return own(REL, key) ? key : "shkia";
  }

  // One prayer row; a weekday row (`weekday` true) also carries its `days`:
  // digits 0 to 5 in the order given, at most six.
  function row(raw, weekday) {
    raw = obj(raw);
    var prayer = {
      n: str(raw.n, 60), // the name shown
      mode: raw.mode === "rel" ? "rel" : "fixed",
      v: okTime(raw.v) ? raw.v : "", // the fixed time
      z: base(raw.z, weekday), // the base of a counted time
      o: num(raw.o, -300, 300, 0) // minutes from the base
    };
    if (weekday)
      prayer.days =
        typeof raw.days === "string" ? raw.days.replace(/[^0-5]/g, "").slice(0, 6) : "01234";
    return prayer;
  }

  // Weekdays of an announcement or picture: each digit 0 to 6 once, sorted.
  function showDays(value) {
    if (typeof value !== "string") return "0123456";
    var out = "";
    for (var digit = 0; digit < 7; digit++) if (value.indexOf(String(digit)) >= 0) out += digit;
    return out;
  }

  // Adds the members that decide when an announcement or picture is shown.
  function whenShown(raw, entry) {
    entry.on = flag(raw.on);
    entry.from = okDate(raw.from) ? raw.from : "";
    entry.to = okDate(raw.to) ? raw.to : "";
    entry.days = showDays(raw.days);
    entry.t1 = okTime(raw.t1) ? raw.t1 : ""; // start of the daily window
    entry.t2 = okTime(raw.t2) ? raw.t2 : ""; // its end, not included
    return entry;
  }

  // One clean announcement from any value; an empty id gets a fresh one.
  function slide(raw) {
    raw = obj(raw);
    return whenShown(raw, {
      id: str(raw.id, 40) || newId(),
      k: own(KINDS, raw.k) ? raw.k : "msg", // the kind
      title: str(raw.title, 80),
      text: str(raw.text, 400),
      sub: str(raw.sub, 80) // the small line under the text
    });
  }

  // One clean picture or PDF page entry; `file` is empty when unacceptable.
  function media(raw) {
    raw = obj(raw);
    var file = match(raw.file, MEDIA_FILE);
    var entry = whenShown(raw, {
      id: str(raw.id, 40) || newId(),
      file: file,
      name: str(raw.name, 80),
      pdf: /\.pdf$/.test(file)
    });
    entry.secs = num(raw.secs, 0, 600, 0); // 0: the settings' mediaSecs
    return entry;
  }

  // Portion-name overrides: of the first 500 keys, those shaped as date
  // texts whose value is a text, cut to 60.
  function overrides(value) {
    var out = {};
    if (!isObj(value)) return out;
    var keys = Object.keys(value);
    for (var i = 0; i < keys.length && i < 500; i++) {
      var key = keys[i];
      if (okDate(key) && typeof value[key] === "string") out[key] = str(value[key], 60);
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
      v: 1, // the format version
      settings: settingsOf(NONE),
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
      over: {} // portion names shown in place of the computed ones
    };
  }

  function shabRow(raw) {
    return row(raw, false);
  }
  function weekRow(raw) {
    return row(raw, true);
  }
  function hasFile(entry) {
    return entry.file !== "";
  }

  // A new, clean document from any value; a value that is not an object
  // gives a new document. Members not known here are dropped.
  function normalize(input) {
    var doc = blank();
    if (!isObj(input)) return doc;
    var rows = obj(input.rows);
    doc.settings = settingsOf(input.settings);
    if (Array.isArray(rows.fri)) doc.rows.fri = take(rows.fri, 12, shabRow);
    if (Array.isArray(rows.shab)) doc.rows.shab = take(rows.shab, 12, shabRow);
    if (Array.isArray(rows.week)) doc.rows.week = take(rows.week, 10, weekRow);
    if (Array.isArray(input.slides)) doc.slides = take(input.slides, 60, slide);
    doc.media = take(list(input.media), 40, media).filter(hasFile);
    doc.over = overrides(input.over);
    return doc;
  }

  // The place record {name, lat, lon, tz, israel} of a settings record: from
  // the places table, or, for "custom", the user's own coordinates, read by
  // the cleaning rules so that settings not yet cleaned give a sound place.
  function placeOf(settings) {
    settings = obj(settings);
    var city = cityOf(settings.city);
    if (city)
      return { name: city.name, lat: city.lat, lon: city.lon, tz: city.tz, israel: city.israel };
    return {
      name: str(settings.cname, 40) || MY_PLACE,
      lat: num(settings.lat, -66, 66, 31.778),
      lon: num(settings.lon, -180, 180, 35.235),
      tz: TZS.indexOf(settings.tz) >= 0 ? settings.tz : "Asia/Jerusalem",
      israel: flag(settings.israel)
    };
  }

  // Whether the weekday of date text `date` is one of the digits `days`;
  // an empty text (or no text) means every day.
  function onWeekday(days, date) {
    if (typeof days !== "string" || !days) return true;
    return okDate(date) && days.indexOf(String(Cal.wd(date))) >= 0;
  }

  function inWindow(entry, nowMin) {
    var start = okTime(entry.t1) ? Cal.toMin(entry.t1) : 0;
    var end = okTime(entry.t2) ? Cal.toMin(entry.t2) : 1440;
    if (start <= end) return nowMin >= start && nowMin < end;
    return nowMin >= start || nowMin < end;
  }

  // Whether an announcement or picture is shown on date `date` at minute
  // `nowMin` of the place's day. Without a minute the daily window is not
  // tested; a window whose start is after its end runs across midnight,
  // while the date and weekday tests stay with `date`.
  function liveAt(entry, date, nowMin) {
    if (!isObj(entry) || entry.on === false) return false;
    date = typeof date === "string" ? date : "";
    if (okDate(entry.from) && date < entry.from) return false;
    if (okDate(entry.to) && date > entry.to) return false;
    if (!onWeekday(entry.days, date)) return false;
    if (typeof nowMin === "number" && (okTime(entry.t1) || okTime(entry.t2)))
      return inWindow(entry, nowMin);
    return true;
  }

  // Whether the screen is dimmed at minute `nowMin` of date text `date`, both
  // the place's. A night across midnight belongs to its evening: from 23:00
  // on Thursday until 05:30 on Friday is Thursday's night, so in its small
  // hours the weekday tested is the day before. A night that does not cross
  // midnight (00:30 to 05:30) belongs to its own date. Equal hours: no night.
  function nightAt(settings, date, nowMin) {
    var night = nightOf(obj(settings).night);
    if (!night.on || typeof nowMin !== "number" || !okDate(date)) return false;
    var start = Cal.toMin(night.t1);
    var end = Cal.toMin(night.t2);
    if (start < end) return nowMin >= start && nowMin < end && onWeekday(night.days, date);
    if (start === end) return false;
    if (nowMin >= start) return onWeekday(night.days, date);
    return nowMin < end && onWeekday(night.days, Cal.addDays(date, -1));
  }

  // Whether minute `nowMin` of a day view's day lies in the quiet of one of
  // its listed prayers: from the prayer's time, included, until `minutes`
  // later, not included. Candle lighting (the entry marked hl) is no service
  // in the synagogue: the Friday evening service has a row of its own, and
  // the minutes before it are when people read the board.
  function quietIn(dayView, minutes, nowMin) {
    return list(obj(dayView).list).some(function (entry) {
      if (!isObj(entry) || entry.hl || !okTime(entry.t)) return false;
      var start = Cal.toMin(entry.t);
      return nowMin >= start && nowMin < start + minutes;
    });
  }

  // Whether the screen is quiet at minute `nowMin` of the day of `dayView`
  // (a Core.day view): from a listed prayer's time until the settings'
  // `quiet` minutes after it. `dayBefore`, the view of the day before, may
  // be given for the quiet of a late prayer that runs past midnight.
  function quietAt(dayView, settings, nowMin, dayBefore) {
    var minutes = num(obj(settings).quiet, 0, 120, 0);
    if (!(minutes > 0) || typeof nowMin !== "number") return false;
    return quietIn(dayView, minutes, nowMin) || quietIn(dayBefore, minutes, nowMin + 1440);
  }

  // The part of the board the remote-editing site holds: {v, rows, slides,
  // ticker, over, shul}, sharing the document's own lists.
  function exportRemote(doc) {
    doc = obj(doc);
    var settings = obj(doc.settings);
    return {
      v: 1,
      rows: doc.rows,
      slides: doc.slides,
      ticker: settings.ticker,
      over: doc.over,
      shul: settings.shul
    };
  }

  // The board with the remote-edited parts of `record` put in: rows,
  // announcements and overrides when the record has them, and always its
  // running line. Pictures and every other setting stay the board's own.
  function applyRemote(doc, record) {
    if (!isObj(record)) return doc;
    var board = obj(doc);
    var merged = normalize({
      settings: board.settings,
      media: board.media,
      rows: record.rows !== undefined && record.rows !== null ? record.rows : board.rows,
      slides: Array.isArray(record.slides) ? record.slides : board.slides,
      over: isObj(record.over) ? record.over : board.over
    });
    merged.settings.ticker = str(record.ticker, 600);
    return merged;
  }

  // The print page's hooks. The print data reaches kitParts unchanged. The
  // one part this board prints is "week", the weekly sheet, from the data
  // {doc, date}: a board document (cleaned there) and a date text
  // YYYY-MM-DD of the week to print, today's week when it is not one. Any
  // other job prints nothing. The sheet itself is Sheet, loaded after Core.
  function unpack(data) {
    return data;
  }

  function kitParts(data, parts) {
    if (Array.isArray(parts) && parts.indexOf("week") >= 0 && typeof Sheet === "object")
      return Sheet.kit(data);
    return { title: "", css: "", body: "" };
  }

  // The weekly sheet as the Word writer's document {title, credit, blocks},
  // for board `doc` and the week of date text `date`; `logo` is an optional
  // picture run {img, w, h} shown above the synagogue's name.
  function weekDoc(doc, date, logo) {
    if (typeof Sheet === "object") return Sheet.doc(doc, date, logo);
    return { title: "", credit: "", blocks: [] };
  }

  // --- the week and the day ---

  // One day of the week at a place: the halachic moments, their wall-clock
  // texts rounded by ROUND, and the notes of the day.
  function dayRecord(date, place) {
    var moments = Cal.zmanim(date, place);
    var texts = {};
    ZORDER.forEach(function (key) {
      texts[key] = Cal.hhmm(moments[key], place.tz, ROUND[key]);
    });
    // z: the moments, t: their wall-clock texts.
    return { date: date, z: moments, t: texts, notes: Cal.dayNote(date, place.israel) };
  }

  // The moment `ms` moved by `min` minutes, formatted; "—" without a moment.
  function shifted(ms, min, tz, mode) {
    return has(ms) ? Cal.hhmm(ms + min * 60000, tz, mode) : DASH;
  }

  function endOfShabbat(settings, moments, tz) {
    if (settings.outMode === "min") return shifted(moments.shkia, settings.outMin, tz, "up");
    return Cal.hhmm(moments.tzeit, tz, "up");
  }

  function overrideOf(doc, shabbat) {
    var over = obj(obj(doc).over);
    return own(over, shabbat) && typeof over[shabbat] === "string" ? over[shabbat] : "";
  }

  // The formatted halachic time `key` of day `dayIdx` of the week, or "—".
  function dayTime(week, dayIdx, key) {
    var ok = typeof dayIdx === "number" && dayIdx % 1 === 0 && dayIdx >= 0 && dayIdx < 7;
    var day = ok ? week.days[dayIdx] : null;
    return day && own(day.t, key) ? day.t[key] : DASH;
  }

  // How a counted row's time on day `dayIdx` comes about: the base's key
  // and its time text, the offset, the time before rounding and the time
  // shown ("—" when the base has no time that day). A fixed row gives null.
  function rowWhy(week, settings, raw, dayIdx) {
    var prayer = row(raw, false);
    if (prayer.mode !== "rel") return null;
    var from =
      prayer.z === "candle"
        ? week.candle
        : prayer.z === "out"
          ? week.out
          : dayTime(week, dayIdx, prayer.z);
    var why = { z: prayer.z, from: from, o: prayer.o, sum: DASH, t: DASH };
    if (!okTime(from)) return why;
    var minutes = Cal.toMin(from) + prayer.o;
    why.sum = Cal.fromMin(minutes);
    if (settings.round5 && prayer.o < 0) minutes = Math.floor(minutes / 5) * 5;
    if (settings.round5 && prayer.o > 0) minutes = Math.ceil(minutes / 5) * 5;
    why.t = Cal.fromMin(minutes);
    return why;
  }

  // A prayer row's time on day `dayIdx`: its fixed time, or its base moved
  // by its offset. With round5 on, a time before its base is rounded down
  // to five minutes and one after it up; an offset of 0 is never rounded.
  function rowTime(week, settings, raw, dayIdx) {
    var why = rowWhy(week, settings, raw, dayIdx);
    return why ? why.t : row(raw, false).v || DASH;
  }

  // Everything of a week that comes from the calendar: the seven days, the
  // Shabbat times, the computed reading, the special Shabbatot and the
  // Hebrew date of the Shabbat.
  function weekTimes(shabbat, place, settings) {
    var days = [];
    for (var i = 0; i < 7; i++) days.push(dayRecord(Cal.addDays(shabbat, i - 6), place));
    return {
      days: days,
      candle: shifted(days[5].z.shkia, -settings.candle, place.tz, "down"),
      out: endOfShabbat(settings, days[6].z, place.tz),
      rt: Cal.hhmm(days[6].z.rt, place.tz, "up"),
      reading: Cal.parasha(shabbat, place.israel),
      special: Cal.special(shabbat, place.israel),
      heb: Cal.heb(shabbat, true)
    };
  }

  // Formatting a week's times asks the platform for about a hundred
  // formatters, while the screen asks for the same week again and again; the
  // calendar part of a week depends only on the keys below, so it is kept
  // here. Cleared whole when it grows past a few months of weeks.
  var weekCache = Object.create(null);
  var weekCount = 0;

  function cachedWeek(shabbat, place, settings) {
    var key = [
      shabbat,
      place.lat,
      place.lon,
      place.tz,
      place.israel,
      settings.candle,
      settings.outMode,
      settings.outMin
    ].join("|");
    if (!weekCache[key]) {
      if (weekCount >= 32) {
        weekCache = Object.create(null);
        weekCount = 0;
      }
      weekCache[key] = weekTimes(shabbat, place, settings);
      weekCount++;
    }
    return weekCache[key];
  }

  function assign(to, from) {
    for (var key in from) to[key] = from[key];
    return to;
  }

  // A copy of a kept day record, so that callers never change the kept one.
  function dayCopy(day) {
    return { date: day.date, z: assign({}, day.z), t: assign({}, day.t), notes: day.notes.slice() };
  }

  // The week (Sunday to Shabbat) that holds date text `date`; a text that
  // is not a date means today.
  function weekOf(doc, date) {
    var settings = settingsOf(obj(doc).settings);
    var place = placeOf(settings);
    var shabbat = Cal.shabbatOf(okDate(date) ? date : today());
    var times = cachedWeek(shabbat, place, settings);
    var override = overrideOf(doc, shabbat);
    var week = {
      shabbat: shabbat,
      place: place,
      days: times.days.map(dayCopy),
      candle: times.candle,
      out: times.out, // the end of Shabbat
      rt: times.rt, // the Rabbeinu Tam end of Shabbat
      parasha: override || times.reading.name,
      fest: !override && times.reading.fest === true, // a festival's reading
      special: times.special.slice(),
      heb: times.heb // the Hebrew date of the Shabbat
    };
    week.time = function (prayer, dayIdx) {
      return rowTime(week, settings, prayer, dayIdx);
    };
    week.why = function (prayer, dayIdx) {
      return rowWhy(week, settings, prayer, dayIdx);
    };
    return week;
  }

  // Named rows of one list that apply on day `dayIdx`, timed on that day;
  // weekday rows only on the days they name.
  function addRows(out, rows, weekdayRows, week, dayIdx) {
    list(rows).forEach(function (raw) {
      var prayer = row(raw, weekdayRows);
      var applies = !weekdayRows || prayer.days.indexOf(String(dayIdx)) >= 0;
      // n: the name, t: the time text.
      if (prayer.n && applies) out.push({ n: prayer.n, t: week.time(prayer, dayIdx) });
    });
  }

  function byTime(first, second) {
    return Cal.toMin(first.t) - Cal.toMin(second.t);
  }

  // The day's prayers: Shabbat rows on Shabbat; otherwise the weekday rows
  // of that weekday, and on Friday candle lighting and the Friday rows too.
  // Entries without a time are dropped; the rest sorted by time, ties kept
  // in this order.
  function prayers(doc, week, dayIdx) {
    var rows = obj(obj(doc).rows);
    var out = [];
    if (dayIdx === 6) addRows(out, rows.shab, false, week, 6);
    else addRows(out, rows.week, true, week, dayIdx);
    if (dayIdx === 5) {
      out.push({ n: CANDLE_ROW, t: week.candle, hl: true }); // hl: shown highlighted
      addRows(out, rows.fri, false, week, 5);
    }
    return out
      .filter(function (entry) {
        return okTime(entry.t);
      })
      .sort(byTime);
  }

  // The text of the day's page of the Talmud when the settings show it;
  // empty when they do not, or before the first cycle.
  function dafOf(settings, date) {
    var page = settings.daf ? Cal.dafYomi(date) : null;
    return page ? page.text : "";
  }

  // What the screen shows for date text `date` (today when it is not a date).
  function dayOf(doc, date) {
    date = okDate(date) ? date : today();
    var settings = settingsOf(obj(doc).settings);
    var week = weekOf(doc, date);
    var weekday = Cal.wd(date);
    var day = week.days[weekday];
    // k: the key, n: its label, t: the day's time text.
    var chosen = settings.tiles.map(function (key) {
      return { k: key, n: ZL[key], t: day.t[key] };
    });
    // w: the week, z: the chosen halachic times, wd: the weekday number,
    // daf: the day's page of the Talmud.
    return {
      w: week,
      list: prayers(doc, week, weekday),
      z: chosen,
      notes: day.notes,
      heb: Cal.heb(date, true),
      wd: weekday,
      daf: dafOf(settings, date)
    };
  }

  // Announcements with a title or a text that are shown at `date`, `nowMin`.
  function liveSlides(doc, date, nowMin) {
    return list(obj(doc).slides).filter(function (entry) {
      return (
        isObj(entry) && (filled(entry.title) || filled(entry.text)) && liveAt(entry, date, nowMin)
      );
    });
  }

  // Picture entries with a file that are shown at `date`, `nowMin`.
  function liveMedia(doc, date, nowMin) {
    return list(obj(doc).media).filter(function (entry) {
      return isObj(entry) && filled(entry.file) && liveAt(entry, date, nowMin);
    });
  }

  return {
    CITIES: CITIES,
    TZS: TZS,
    KINDS: KINDS,
    ZONES: ZONES,
    THEMES: THEMES,
    ZORDER: ZORDER,
    ZL: ZL,
    REL: REL,
    RELWEEK: RELWEEK,
    DL: DL,
    DAYS: DAYS,
    blank: blank,
    normalize: normalize,
    row: row,
    slide: slide,
    media: media,
    layoutOf: layoutOf,
    cityOf: cityOf,
    place: placeOf,
    liveAt: liveAt,
    nightAt: nightAt,
    quietAt: quietAt,
    exportRemote: exportRemote,
    applyRemote: applyRemote,
    esc: esc,
    str: str,
    num: num,
    today: today,
    okDate: okDate,
    okTime: okTime,
    short: short,
    shortY: shortY,
    unpack: unpack,
    kitParts: kitParts,
    weekDoc: weekDoc,
    week: weekOf,
    day: dayOf,
    liveSlides: liveSlides,
    liveMedia: liveMedia
  };
})();
