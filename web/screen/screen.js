// The screen display: the board itself. A tick every second shows the
// place's clock and, when the place's date or minute or the document
// changed, redraws the header, the lists and the zones from Core.day. The
// document is loaded again every 20 seconds.
var Screen = (function () {
  "use strict";
  var SEP = " · ";
  var GAP = "   ·   ";
  var OMER = "ספירת העומר: ";
  var TICK_MS = 1000;
  var LOAD_MS = 20000;
  var RESIZE_MS = 250;

  var D = Core.blank();
  var docLength = 0;
  var place = Core.place(D.settings);
  var signature = "";
  var themeKey = "";
  var logoFile = null;
  var clockText = ["", ""];
  var written = {};
  var formats = {};
  var resizeTimer = 0;

  function $(id) {
    return document.getElementById(id);
  }

  function noop() {}

  // The writes of a redraw leave alone what already shows the same, so that
  // redrawing an unchanged board (after each load) costs the browser no
  // layout or painting.
  function setText(id, text) {
    var el = $(id);
    if (el.textContent !== text) el.textContent = text;
  }

  function setHidden(id, hidden) {
    var el = $(id);
    if (el.hidden !== hidden) el.hidden = hidden;
  }

  // Markup is compared with the markup written last, not read back.
  function setHTML(id, html) {
    if (written[id] === html) return;
    written[id] = html;
    $(id).innerHTML = html;
  }

  function setDoc(doc) {
    D = doc;
    docLength = JSON.stringify(D).length;
    place = Core.place(D.settings);
  }

  // --- the place's clock ---

  function formatOf(tz) {
    if (!formats[tz]) {
      formats[tz] = new Intl.DateTimeFormat("en-GB", {
        timeZone: tz, hourCycle: "h23", hour: "2-digit", minute: "2-digit", second: "2-digit",
        year: "numeric", month: "2-digit", day: "2-digit"
      });
    }
    return formats[tz];
  }

  // The current instant at the place: date text, HH:MM, seconds and the
  // minute of the day.
  function placeNow() {
    var p = {};
    formatOf(place.tz).formatToParts(new Date()).forEach(function (x) { p[x.type] = x.value; });
    var hm = p.hour + ":" + p.minute;
    return {
      date: p.year + "-" + p.month + "-" + p.day,
      hm: hm,
      sec: p.second,
      min: Number(p.hour) * 60 + Number(p.minute)
    };
  }

  // Writes only the parts that changed; says whether any did.
  function showClock(n, withSeconds) {
    var el = $("sClock");
    var sec = withSeconds ? n.sec : "";
    var changed = false;
    if (clockText[0] !== n.hm) {
      el.firstChild.textContent = clockText[0] = n.hm;
      changed = true;
    }
    if (clockText[1] !== sec) {
      el.lastChild.textContent = clockText[1] = sec;
      changed = true;
    }
    return changed;
  }

  function setTheme(key) {
    if (key === themeKey) return;
    themeKey = key;
    var t = Core.THEMES[key];
    var st = $("screen").style;
    st.setProperty("--a", t.a);
    st.setProperty("--b0", t.a);
    st.setProperty("--g", t.g);
    st.setProperty("--b1", "rgba(80,130,230,.35)");
  }

  // --- the header ---

  function readingOf(w) {
    if (!w.parasha) return "";
    return w.fest ? w.parasha : "פרשת " + w.parasha;
  }

  // The reading, the notes but the omer count, on Shabbat the special
  // Shabbatot, and the omer count last. A name already in the line (a
  // festival that is both the reading and a note) is not repeated.
  function lineOf(day) {
    var notes = day.notes.filter(function (n) { return n.indexOf(OMER) !== 0; });
    var omer = day.notes.filter(function (n) { return n.indexOf(OMER) === 0; });
    var items = [readingOf(day.w)].concat(notes, day.wd === 6 ? day.w.special : [], omer);
    return items.filter(function (x, i) { return x && items.indexOf(x) === i; }).join(SEP);
  }

  function header(S, day, date) {
    setText("sName", S.shul);
    setText("sSub2", S.sub);
    setHidden("sSub2", !S.sub);
    setText("sHeb", "יום " + Core.DAYS[day.wd] + ", " + day.heb);
    setText("sGreg", Core.shortY(date));
    setText("sPar", lineOf(day));
  }

  function logo(file) {
    if (file === logoFile) return;
    logoFile = file;
    var img = $("sLogo");
    img.hidden = !file;
    if (file) img.src = "/media/" + file;
    else img.removeAttribute("src");
  }

  // --- the lists ---

  function countdown(d) {
    if (d === 0) return "עכשיו";
    if (d < 60) return "בעוד " + d + " דק׳";
    if (d < 120) return "בעוד " + Math.floor(d / 60) + ":" + ("0" + (d % 60)).slice(-2) + " שעות";
    return "";
  }

  // Rows of entries {n, t, hl}: past ones dimmed, the first one not past is
  // next, with its countdown.
  function rowsHTML(entries, now) {
    var next = -1;
    return entries.map(function (e, i) {
      var d = Cal.toMin(e.t) - now;
      var cls = d < 0 ? "s-past" : "";
      var cd = "";
      if (d >= 0 && next < 0) {
        next = i;
        cls = "s-next";
        cd = countdown(d);
      }
      return '<li class="' + cls + '"><span class="s-n">' + Core.esc(e.n) +
        (cd ? "<small>" + cd + "</small>" : "") + '</span><b class="s-t' + (e.hl ? " s-hl" : "") + '">' +
        Core.esc(e.t) + "</b></li>";
    }).join("");
  }

  function lists(S, day, now) {
    setHTML("sPray", day.list.length
      ? rowsHTML(day.list, now)
      : '<li class="s-past"><span class="s-n">אין תפילות להיום</span></li>');
    setHTML("sZ", rowsHTML(day.z.filter(function (z) { return Core.okTime(z.t); }), now));
    setHTML("sShab",
      '<div><span>🕯️ הדלקת נרות</span><b>' + Core.esc(day.w.candle) + "</b></div>" +
      '<div><span>✨ צאת השבת</span><b>' + Core.esc(day.w.out) + "</b></div>");
    setHidden("sPray", !S.showPray);
    setHidden("sShab", !S.showShab);
    setText("sPrayH", !S.showPray && S.showShab ? "🕯️ שבת" : S.prayTitle || "🙏 תפילות היום");
  }

  // --- the announcements ---

  function shabbatItem(S, w) {
    var text = "הדלקת נרות " + w.candle + GAP + "צאת השבת " + w.out;
    if (S.rt) text += GAP + "ר״ת " + w.rt;
    return {
      sign: "🕯️",
      kind: "שבת שלום",
      title: readingOf(w) || "שבת קודש",
      text: text,
      sub: w.special.join(SEP),
      nb: true
    };
  }

  function slideItems(S, day, n) {
    var out = day.wd >= 5 ? [shabbatItem(S, day.w)] : [];
    Core.liveSlides(D, n.date, n.min).forEach(function (x) {
      var kind = Core.KINDS[x.k] || Core.KINDS.msg;
      out.push({ sign: kind.sign, kind: kind.name, title: x.title, text: x.text, sub: x.sub });
    });
    if (!out.length) out.push({ sign: "✡️", kind: "", title: S.shul, text: day.heb, sub: "" });
    return out;
  }

  // --- the tick ---

  function isPortrait() {
    return window.innerHeight > 1.05 * window.innerWidth;
  }

  function redraw(n) {
    var S = D.settings;
    var day = Core.day(D, n.date);
    var portrait = isPortrait();
    $("screen").classList.toggle("s-portrait", portrait);
    header(S, day, n.date);
    ScreenZones.apply($("sBody"), S, portrait);
    logo(S.logo);
    lists(S, day, n.min);
    ScreenSlides.draw(slideItems(S, day, n));
    ScreenMedia.draw(Core.liveMedia(D, n.date, n.min), S.mediaSecs);
    ScreenTicker.set(S.ticker.trim(), S.tickSpeed);
    ScreenFit.fit($("sPray"));
    ScreenFit.fit($("sZ"));
  }

  function tick() {
    var S = D.settings;
    setTheme(S.theme);
    var n = placeNow();
    // The cross-fades that are over end in the frame that draws the clock.
    if (showClock(n, S.showSec)) ScreenFade.settle();
    var sig = n.date + "|" + n.hm + "|" + docLength;
    if (sig === signature) return;
    signature = sig;
    redraw(n);
  }

  // Clears the redraw signature and runs the tick: a full redraw.
  function refresh() {
    signature = "";
    tick();
  }

  // Loads the document; a failed load keeps the one the board has.
  function load() {
    return Base.api("/api/state").then(function (state) {
      setDoc(Core.normalize(state.data));
    }, noop).then(refresh);
  }

  function onResize() {
    clearTimeout(resizeTimer);
    resizeTimer = setTimeout(function () {
      ScreenTicker.remeasure();
      refresh();
      ScreenSlides.refit();
    }, RESIZE_MS);
  }

  // Ticks just after each turn of the second, so that the seconds shown
  // change evenly.
  function everySecond() {
    setTimeout(function () {
      tick();
      everySecond();
    }, TICK_MS - (Date.now() % TICK_MS) + 15);
  }

  function beat() {
    fetch("/alive", { cache: "no-store" }).catch(noop);
  }

  // Opens the board: in the editor's preview there is no top bar, no mouse
  // handling and no Escape.
  function start(preview) {
    var root = document.documentElement;
    root.classList.add("scr");
    if (preview) root.classList.add("pv");
    $("screen").hidden = false;
    setInterval(beat, 5000);
    if (!preview) ScreenBar.start();
    window.addEventListener("resize", onResize);
    window.__refresh = load;
    load().then(function () {
      everySecond();
      ScreenSlides.start(function () { return D.settings.secs; });
      ScreenTicker.start();
      setInterval(load, LOAD_MS);
    });
  }

  return { start: start, refresh: refresh };
})();
