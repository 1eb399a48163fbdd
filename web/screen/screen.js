// The screen display: the board itself. A tick every second shows the
// place's clock and, when the place's date or minute or the document
// changed, redraws the header, the lists and the zones from Core.day. The
// document is loaded again every 20 seconds. One turn that fails (a redraw
// that throws, a load that fails) leaves the clock and the loads running.
var Screen = (function () {
  "use strict";
  var OMER = "ספירת העומר: ";
  var DAF = "דף יומי";
  var TICK_MS = 1000;
  var LOAD_MS = 20000;
  var RESIZE_MS = 250;

  var $ = Base.$;
  var doc = Core.blank();
  var docLength = 0;
  var place = Core.place(doc.settings);
  var signature = "";
  var themeKey = "";
  var logoFile = null;
  var clockText = ["", ""];
  var written = {};
  var formats = {};
  var resizeTimer = 0;
  // Loads are numbered as they are asked for; a reply older than the one
  // applied last (replies can come back out of order) is dropped.
  var loadsAsked = 0;
  var loadApplied = 0;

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

  function setDoc(newDoc) {
    doc = newDoc;
    docLength = JSON.stringify(doc).length;
    place = Core.place(doc.settings);
  }

  // --- the place's clock ---

  function formatOf(tz) {
    if (!formats[tz]) {
      formats[tz] = new Intl.DateTimeFormat("en-GB", {
        timeZone: tz,
        hourCycle: "h23",
        hour: "2-digit",
        minute: "2-digit",
        second: "2-digit",
        year: "numeric",
        month: "2-digit",
        day: "2-digit"
      });
    }
    return formats[tz];
  }

  // The current instant at the place: date text, HH:MM, seconds and the
  // minute of the day.
  function placeNow() {
    var parts = {};
    formatOf(place.tz)
      .formatToParts(new Date())
      .forEach(function (part) {
        parts[part.type] = part.value;
      });
    return {
      date: parts.year + "-" + parts.month + "-" + parts.day,
      hm: parts.hour + ":" + parts.minute,
      sec: parts.second,
      min: Number(parts.hour) * 60 + Number(parts.minute)
    };
  }

  // Writes only the parts that changed; says whether any did.
  function showClock(now, withSeconds) {
    var el = $("sClock");
    var sec = withSeconds ? now.sec : "";
    var changed = false;
    if (clockText[0] !== now.hm) {
      el.firstChild.textContent = clockText[0] = now.hm;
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
    var theme = Core.THEMES[key];
    var style = $("screen").style;
    style.setProperty("--a", theme.a);
    style.setProperty("--b0", theme.a);
    style.setProperty("--g", theme.g);
    style.setProperty("--b1", "rgba(80,130,230,.35)");
  }

  // --- the header ---

  function readingOf(week) {
    if (!week.parasha) return "";
    return week.fest ? week.parasha : "פרשת " + week.parasha;
  }

  // The parts of the reading line: the reading, the notes but the omer
  // count, on Shabbat the special Shabbatot, the omer count, and last the
  // day's page of the Talmud when the settings put it here. A name already
  // in the line (a festival that is both the reading and a note) is not
  // repeated.
  function lineOf(settings, day) {
    var notes = day.notes.filter(function (note) {
      return note.indexOf(OMER) !== 0;
    });
    var omer = day.notes.filter(function (note) {
      return note.indexOf(OMER) === 0;
    });
    var daf = settings.daf === "line" && day.daf ? DAF + ": " + day.daf : "";
    var parts = [readingOf(day.w)].concat(notes, day.wd === 6 ? day.w.special : [], omer, daf);
    return parts.filter(function (part, i) {
      return part && parts.indexOf(part) === i;
    });
  }

  function header(settings, day, date) {
    setText("sName", settings.shul);
    setText("sSub2", settings.sub);
    setHidden("sSub2", !settings.sub);
    setText("sHeb", "יום " + Core.DAYS[day.wd] + ", " + day.heb);
    setText("sGreg", Core.shortY(date));
    setHTML("sPar", ScreenParts.line(lineOf(settings, day)));
  }

  // The logo, none without a file; a file that cannot be loaded hides it
  // (see start).
  function logo(file) {
    if (file === logoFile) return;
    logoFile = file;
    var img = $("sLogo");
    img.hidden = !file;
    if (file) img.src = "/media/" + file;
    else img.removeAttribute("src");
  }

  // --- the lists ---

  function countdown(minutes) {
    if (minutes === 0) return "עכשיו";
    if (minutes < 60) return "בעוד " + minutes + " דק׳";
    if (minutes < 120)
      return "בעוד " + Math.floor(minutes / 60) + ":" + ("0" + (minutes % 60)).slice(-2) + " שעות";
    return "";
  }

  // Rows of entries {n, t, hl}: past ones dimmed, the first one not past is
  // next, with its countdown.
  function rowsHTML(entries, nowMin) {
    var next = -1;
    return entries
      .map(function (entry, i) {
        var away = Cal.toMin(entry.t) - nowMin;
        var mark = away < 0 ? "s-past" : "";
        var left = "";
        if (away >= 0 && next < 0) {
          next = i;
          mark = "s-next";
          left = countdown(away);
        }
        return (
          '<li class="' +
          mark +
          '"><span class="s-n">' +
          Core.esc(entry.n) +
          (left ? "<small>" + left + "</small>" : "") +
          '</span><b class="s-t' +
          (entry.hl ? " s-hl" : "") +
          '">' +
          Core.esc(entry.t) +
          "</b></li>"
        );
      })
      .join("");
  }

  // The day's page of the Talmud as the last row of the halachic times when
  // the settings put it there: a text, not a time, so never past nor next.
  function dafRow(settings, day) {
    if (settings.daf !== "z" || !day.daf) return "";
    return (
      '<li><span class="s-n">' + DAF + '</span><b class="s-t">' + Core.esc(day.daf) + "</b></li>"
    );
  }

  function lists(settings, day, nowMin) {
    setHTML(
      "sPray",
      day.list.length
        ? rowsHTML(day.list, nowMin)
        : '<li class="s-past"><span class="s-n">אין תפילות להיום</span></li>'
    );
    setHTML(
      "sZ",
      rowsHTML(
        day.z.filter(function (time) {
          return Core.okTime(time.t);
        }),
        nowMin
      ) + dafRow(settings, day)
    );
    setHTML(
      "sShab",
      "<div><span>🕯️ הדלקת נרות</span><b>" +
        Core.esc(day.w.candle) +
        "</b></div>" +
        "<div><span>✨ צאת השבת</span><b>" +
        Core.esc(day.w.out) +
        "</b></div>"
    );
    setHidden("sPray", !settings.showPray);
    setHidden("sShab", !settings.showShab);
    setText(
      "sPrayH",
      !settings.showPray && settings.showShab ? "🕯️ שבת" : settings.prayTitle || "🙏 תפילות היום"
    );
  }

  // --- the announcements ---

  // The Shabbat item: its times, and the special Shabbatot, as lists of parts.
  function shabbatItem(settings, week) {
    var times = ["הדלקת נרות " + week.candle, "צאת השבת " + week.out];
    if (settings.rt) times.push("ר״ת " + week.rt);
    return {
      sign: "🕯️",
      kind: "שבת שלום",
      title: readingOf(week) || "שבת קודש",
      text: times,
      sub: week.special
    };
  }

  function slideItems(settings, day, now) {
    var out = day.wd >= 5 ? [shabbatItem(settings, day.w)] : [];
    Core.liveSlides(doc, now.date, now.min).forEach(function (slide) {
      var kind = Core.KINDS[slide.k] || Core.KINDS.msg;
      out.push({
        sign: kind.sign,
        kind: kind.name,
        title: slide.title,
        text: slide.text,
        sub: slide.sub
      });
    });
    if (!out.length)
      out.push({ sign: "✡️", kind: "", title: settings.shul, text: day.heb, sub: "" });
    return out;
  }

  // --- the tick ---

  function isPortrait() {
    return window.innerHeight > 1.05 * window.innerWidth;
  }

  function redraw(now) {
    var day = Core.day(doc, now.date);
    var settings = ScreenHush.apply(doc, day, now);
    var portrait = isPortrait();
    $("screen").classList.toggle("s-portrait", portrait);
    header(settings, day, now.date);
    ScreenZones.apply($("sBody"), settings, portrait);
    logo(settings.logo);
    lists(settings, day, now.min);
    ScreenSlides.draw(slideItems(settings, day, now));
    ScreenMedia.draw(Core.liveMedia(doc, now.date, now.min), settings.mediaSecs);
    ScreenTicker.set(settings.ticker.trim(), settings.tickSpeed);
    ScreenFit.fit($("sPray"));
    ScreenFit.fit($("sZ"));
    // A zone shown again with the same items (after the quiet, or a new
    // layout) fits them to its size now.
    ScreenSlides.refit();
  }

  function tick() {
    var settings = doc.settings;
    setTheme(settings.theme);
    var now = placeNow();
    // The cross-fades that are over end in the frame that draws the clock.
    if (showClock(now, settings.showSec)) ScreenFade.settle();
    var sig = now.date + "|" + now.hm + "|" + docLength;
    if (sig === signature) return;
    signature = sig;
    redraw(now);
  }

  // Clears the redraw signature and runs the tick: a full redraw.
  function refresh() {
    signature = "";
    tick();
  }

  // The service's state, or, when `stored` is a text, a state holding the
  // document it is.
  function stateOf(stored) {
    if (typeof stored !== "string") return Base.loadState();
    return new Promise(function (resolve) {
      resolve({ data: JSON.parse(stored) });
    });
  }

  // Loads the document, or takes `stored`: the text of the document that
  // the editor has just stored, which it hands to its preview frame to save
  // the frame the round trip of loading it. A failed load keeps the
  // document the board has.
  function load(stored) {
    var asked = ++loadsAsked;
    return stateOf(stored)
      .then(function (state) {
        if (asked < loadApplied) return;
        loadApplied = asked;
        setDoc(Core.normalize(state.data));
      }, Base.noop)
      .then(refresh);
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
  // change evenly. The next tick is set before this one runs: a tick that
  // throws does not stop the clock.
  function everySecond() {
    setTimeout(
      function () {
        everySecond();
        tick();
      },
      TICK_MS - (Date.now() % TICK_MS) + 15
    );
  }

  // What starts once the first load is over, whether or not it succeeded.
  function startMoving() {
    everySecond();
    ScreenSlides.start(function () {
      return doc.settings.secs;
    });
    ScreenTicker.start();
  }

  // Opens the board: in the editor's preview there is no top bar, no mouse
  // handling and no Escape. The loads are set going first, so that nothing
  // that fails later on keeps the board from taking the next change.
  function start(preview) {
    setInterval(load, LOAD_MS);
    Base.heartbeat();
    var root = document.documentElement;
    root.classList.add("scr");
    if (preview) root.classList.add("pv");
    $("screen").hidden = false;
    $("sLogo").addEventListener("error", function () {
      $("sLogo").hidden = true;
    });
    // The preview is refreshed by its editor; a screen window redraws as
    // soon as any window stores the board, and pulls the site's changes.
    if (!preview) {
      ScreenBar.start();
      Base.boardChannel(load);
      ScreenRemote.start(function () {
        return doc;
      }, load);
    }
    window.addEventListener("resize", onResize);
    // The page-level name the editor calls in its preview frame after a
    // save, with the text stored.
    window.__refresh = load;
    // And the one it calls while the user types: the line holds still.
    if (preview) window.__hold = ScreenTicker.hold;
    load().finally(startMoving);
  }

  return { start: start, refresh: refresh };
})();
