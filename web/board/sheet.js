// The weekly sheet: the board's week on one A4 page to pin up, built as the
// print page's title, stylesheet and markup, and as the Word writer's
// blocks. Everything it shows comes from Core and Cal (the week's times, the
// prayer rows' times, the notes and the live announcements); this object
// only lays them out. Pure: no page, no network, nothing thrown.
//
// The page never grows past one sheet: the type size is chosen from an
// estimate of the content's height in lines, and the page box clips what an
// estimate might still miss.
var Sheet = (function () {
  "use strict";
  var DASH = "\u2014";
  var MAX_SLIDES = 6;
  var CANDLE = "הדלקת נרות";
  var CREDIT = "הופק בתוכנת Melvora · נבנה ע״י פרדלו";
  var TITLE = "לוח השבוע";
  var PRAYERS = "זמני התפילות";
  var ZMANIM = "זמני היום";
  var SLIDES = "מודעות";
  var SHABBAT = "שבת קודש";

  // The page: A4 portrait, its margins inside the page box (mm).
  var PAGE_W = 210;
  var PAGE_H = 297;
  var PAD_X = 10;
  var PAD_Y = 9;
  var MM_PER_PT = 25.4 / 72;
  var PX_PER_PT = 96 / 72;
  // The type sizes tried, largest first, in points.
  var MAX_PT = 12.5;
  var MIN_PT = 5.5;
  var STEP_PT = 0.25;
  // A day column's least width, and a cell's room beside its text, in ems.
  var DAY_EM = 4;
  var CELL_X = 0.6;
  // Letters and marks of bold Hebrew type narrower and wider than most.
  var NARROW = "גוזינן :.,-׳'()!";
  var WIDE = "אהחטמםסעףפקשת";
  var INNER_W = PAGE_W - 2 * PAD_X;
  // The Word writer's table width, a cell's margins and a page's room for
  // the body, in points; the height of a line of Hebrew type in its size.
  var WORD_TABLE_PT = 510;
  var WORD_CELL_PT = 12;
  var WORD_PAGE_PT = 757;
  var WORD_LINE = 1.35;

  // --- what the sheet shows ---

  function readingOf(week) {
    if (!week.parasha) return "";
    return week.fest ? week.parasha : "פרשת " + week.parasha;
  }

  // The year of a date text, for the civil range.
  function yearOf(date) {
    return String(Number(date.slice(0, 4)));
  }

  // The seven columns: weekday, Hebrew and civil date, notes; Friday and
  // Shabbat marked for shading.
  function columns(week) {
    return week.days.map(function (day, i) {
      return {
        name: Core.DAYS[i],
        heb: Cal.heb(day.date, false),
        civil: Core.short(day.date),
        notes: day.notes.slice(),
        shade: i >= 5
      };
    });
  }

  // A table row of `name`: the first one already made with the same name
  // and the same marking that is still free on every day given, else a new
  // one, so that the weekday, Friday and Shabbat rows of one prayer share a
  // line.
  function rowFor(rows, name, hl, days) {
    var key = name.trim();
    for (var i = 0; i < rows.length; i++) {
      var row = rows[i];
      var free = days.every(function (d) {
        return row.cells[d] === null;
      });
      if (row.key === key && row.hl === hl && free) return row;
    }
    var made = { key: key, n: name, hl: hl, cells: [null, null, null, null, null, null, null] };
    rows.push(made);
    return made;
  }

  // Puts a prayer's times on the days it applies to.
  function put(rows, name, hl, days, timeOn) {
    if (!name || !days.length) return;
    var row = rowFor(rows, name, hl, days);
    days.forEach(function (d) {
      row.cells[d] = timeOn(d);
    });
  }

  // The weekdays a weekday row names, each once, Sunday first.
  function daysOf(prayer) {
    var out = [];
    for (var d = 0; d < 6; d++) if (prayer.days.indexOf(String(d)) >= 0) out.push(d);
    return out;
  }

  // The prayer table: the weekday rows on their days, candle lighting and
  // the Friday rows on Friday, the Shabbat rows on Shabbat, each timed by
  // the week. A day a row does not apply to shows "—" (the cell is null up
  // to here); a row without a time on any day is left out, as the board
  // leaves it out of every day's list.
  function prayerRows(doc, week) {
    var rows = [];
    doc.rows.week.forEach(function (prayer) {
      put(rows, prayer.n, false, daysOf(prayer), function (d) {
        return week.time(prayer, d);
      });
    });
    put(rows, CANDLE, true, [5], function () {
      return week.candle;
    });
    doc.rows.fri.forEach(function (prayer) {
      put(rows, prayer.n, false, [5], function () {
        return week.time(prayer, 5);
      });
    });
    doc.rows.shab.forEach(function (prayer) {
      put(rows, prayer.n, false, [6], function () {
        return week.time(prayer, 6);
      });
    });
    return rows.filter(hasTime).map(function (row) {
      return {
        n: row.n,
        hl: row.hl,
        cells: row.cells.map(function (t) {
          return { t: t === null ? DASH : t, on: t !== null };
        })
      };
    });
  }

  function hasTime(row) {
    return row.cells.some(Core.okTime);
  }

  // The halachic times the board shows, each once, by day.
  function zmanimRows(doc, week) {
    var keys = doc.settings.tiles.filter(function (key, i, all) {
      return all.indexOf(key) === i;
    });
    return keys.map(function (key) {
      return {
        n: Core.ZL[key],
        cells: week.days.map(function (day) {
          return { t: day.t[key], on: true };
        })
      };
    });
  }

  // The announcements shown on some day of `days` (date texts), in the
  // board's order, at most six.
  function slidesOf(doc, days) {
    var live = [];
    days.forEach(function (day) {
      Core.liveSlides(doc, day).forEach(function (slide) {
        if (live.indexOf(slide) < 0) live.push(slide);
      });
    });
    live.sort(function (a, b) {
      return doc.slides.indexOf(a) - doc.slides.indexOf(b);
    });
    return live.slice(0, MAX_SLIDES).map(function (slide) {
      var kind = Core.KINDS[slide.k];
      return {
        sign: kind.sign,
        kind: kind.name,
        title: slide.title,
        text: slide.text,
        sub: slide.sub
      };
    });
  }

  // The Shabbat's times: candle lighting and its end always, Rabbeinu Tam
  // when the board shows it.
  function shabbatTimes(settings, week) {
    var out = [
      { sign: "🕯️", label: CANDLE, t: week.candle },
      { sign: "✨", label: "צאת השבת", t: week.out }
    ];
    if (settings.rt) out.push({ sign: "⭐", label: "רבנו תם", t: week.rt });
    return out;
  }

  // Everything the sheet shows for board `raw` (cleaned here) and the week
  // of date text `date` (today when it is not a date).
  function model(raw, date) {
    var doc = Core.normalize(raw);
    var settings = doc.settings;
    var week = Core.week(doc, date);
    var first = week.days[0].date;
    // The announcements of the rest of the week: from the day asked for
    // (its first day when that is not one of the week's) to Shabbat.
    var from = Core.okDate(date) && date >= first && date <= week.shabbat ? date : first;
    var rest = week.days
      .map(function (day) {
        return day.date;
      })
      .filter(function (day) {
        return day >= from;
      });
    return {
      shul: settings.shul,
      sub: settings.sub,
      place: week.place.name,
      logo: settings.logo,
      theme: Core.THEMES[settings.theme],
      reading: readingOf(week),
      special: week.special.slice(),
      hebRange: Cal.heb(first, false) + " – " + week.heb,
      civilRange: Core.short(first) + " – " + Core.short(week.shabbat) + "." + yearOf(week.shabbat),
      shabbat: shabbatTimes(settings, week),
      days: columns(week),
      prayers: prayerRows(doc, week),
      zmanim: zmanimRows(doc, week),
      slides: slidesOf(doc, rest),
      credit: CREDIT
    };
  }

  // --- how it is set: the type size, the name column, the density ---

  // Two ways to set the page: the normal one, and a dense one (less room in
  // the tables' cells, three lines of an announcement's text) for a board
  // that would need small type otherwise.
  var SETTINGS = [
    { pad: 0.25, lines: 5 },
    { pad: 0.1, lines: 3 }
  ];
  var DENSE_BELOW = 8.5;

  function mm(em, pt) {
    return em * pt * MM_PER_PT;
  }

  // A text's width in ems, from the widths of bold Hebrew type: narrow
  // letters and marks, wide letters, and the rest (digits among them); a
  // little over, so that an estimate errs on the side of more lines.
  function widthEm(text) {
    var sum = 0;
    for (var i = 0; i < text.length; i++) {
      var ch = text.charAt(i);
      sum += NARROW.indexOf(ch) >= 0 ? 0.34 : WIDE.indexOf(ch) >= 0 ? 0.7 : 0.58;
    }
    return sum * 1.04;
  }

  // Lines a text takes in a box `widthMm` wide at `sizeEm` of a type of
  // `pt` points, each of its own lines counted; a line breaks between
  // words, so it holds a little less than its width. At most `max` lines
  // when given.
  function linesOf(text, sizeEm, widthMm, pt, max) {
    var room = Math.max(1, (widthMm * 0.92) / mm(sizeEm, pt));
    var count = 0;
    String(text)
      .split("\n")
      .forEach(function (line) {
        count += Math.max(1, Math.ceil(widthEm(line) / room));
      });
    return max ? Math.min(max, count) : count;
  }

  // The tables' name column in mm: room for the longest name on one line,
  // no less than a sixth of the page and no more than leaves each day its
  // time.
  function nameWidth(m, pt) {
    var longest = m.prayers.concat(m.zmanim).reduce(function (most, row) {
      return Math.max(most, widthEm(row.n));
    }, 0);
    var want = mm(longest / 0.92 + CELL_X, pt);
    var most = INNER_W - 7 * mm(DAY_EM, pt);
    return Math.max(Math.min(want, most), INNER_W / 6);
  }

  // The header: the name block beside the reading block, which is as wide
  // as its longest line (at most 38% of the page), and the logo.
  function headEm(m, pt) {
    var dates = Math.max(widthEm(m.hebRange), widthEm(m.civilRange)) * 0.9;
    var whenW = Math.min(
      INNER_W * 0.38,
      mm(Math.max(widthEm(m.reading || SHABBAT) * 1.6, widthEm(m.special.join(" · ")), dates), pt)
    );
    var nameW = INNER_W - whenW - mm(1 + (m.logo ? 8 : 0), pt);
    var when =
      1.6 * 1.15 +
      (m.special.length ? 1.25 * linesOf(m.special.join(" · "), 1, whenW, pt, 2) : 0) +
      2 * 0.9 * 1.3;
    var who =
      2.3 * 1.1 * linesOf(m.shul, 2.3, nameW, pt, 2) +
      (m.sub ? 1.05 * 1.3 * linesOf(m.sub, 1.05, nameW, pt, 2) : 0) +
      1.3;
    return Math.max(when, who, m.logo ? 4.4 : 0) + 0.8;
  }

  // A table's height: its head, then each row's lines (at least `line`, the
  // height of a line of times), its padding and rule, and half a pixel
  // that the browser may round each row up by.
  function tableEm(rows, head, line, nameMm, set, pt) {
    var textMm = nameMm - mm(CELL_X, pt);
    var rounding = 0.5 / (pt * PX_PER_PT);
    return rows.reduce(function (sum, row) {
      var lines = Math.max(line, 1.25 * linesOf(row.n, 1, textMm, pt, 2));
      return sum + lines + 2 * set.pad + 0.06 + rounding;
    }, head);
  }

  function prayersEm(m, lay, pt) {
    var notes = m.days.reduce(function (most, day) {
      return Math.max(most, day.notes.length);
    }, 0);
    var head = (2.65 + notes * 0.75) * 1.25 + 2 * lay.set.pad;
    return 1.75 + tableEm(m.prayers, head, 1.36, lay.name, lay.set, pt);
  }

  function zmanimEm(m, lay, pt) {
    if (!m.zmanim.length) return 0;
    return 1.75 + tableEm(m.zmanim, 1.25 + 2 * lay.set.pad, 1.3, lay.name, lay.set, pt);
  }

  // The announcements' grid: its columns for a number of cards.
  function slideColumns(count) {
    return count <= 1 ? 1 : count <= 4 ? 2 : 3;
  }

  function cardEm(slide, widthMm, set, pt) {
    return (
      0.8 * 1.3 +
      (slide.title ? 1.05 * 1.25 * linesOf(slide.title, 1.05, widthMm, pt, 2) : 0) +
      (slide.text ? 0.92 * 1.35 * linesOf(slide.text, 0.92, widthMm, pt, set.lines) : 0) +
      (slide.sub ? 0.8 * 1.3 : 0) +
      1.0
    );
  }

  function slidesEm(m, set, pt) {
    if (!m.slides.length) return 0;
    var cols = slideColumns(m.slides.length);
    var widthMm = (INNER_W - (cols - 1) * mm(0.6, pt)) / cols - mm(1.6, pt);
    var sum = 1.75;
    for (var i = 0; i < m.slides.length; i += cols) {
      var tallest = 0;
      for (var j = i; j < i + cols && j < m.slides.length; j++)
        tallest = Math.max(tallest, cardEm(m.slides[j], widthMm, set, pt));
      sum += tallest + 0.6;
    }
    return sum;
  }

  // The page's height in ems as laid out by `lay` at `pt`: the parts with
  // their headings, the Shabbat strip, the credit line and the gaps between
  // them (one fewer than the page's children).
  function heightEm(m, lay, pt) {
    var children = 5 + (m.zmanim.length ? 2 : 0) + (m.slides.length ? 2 : 0);
    return (
      headEm(m, pt) +
      4.3 +
      prayersEm(m, lay, pt) +
      zmanimEm(m, lay, pt) +
      slidesEm(m, lay.set, pt) +
      1.4 +
      (children - 1) * 0.8
    );
  }

  // The largest type size at which the page set by `set` fits, with a
  // little room left for what the estimate does not see; null when none
  // does.
  function fitWith(m, set) {
    var room = (PAGE_H - 2 * PAD_Y) * 0.97;
    for (var pt = MAX_PT; pt >= MIN_PT; pt -= STEP_PT) {
      var lay = { pt: pt, name: nameWidth(m, pt), set: set };
      if (mm(heightEm(m, lay, pt), pt) <= room) return lay;
    }
    return null;
  }

  // How the sheet of `m` is set: {pt: the type size in points, name: the
  // name column in mm, set: the density}. The normal setting unless its
  // type would be small and the dense one gives larger; the smallest type,
  // dense, when nothing fits (the page box then clips the rest).
  function layout(m) {
    var normal = fitWith(m, SETTINGS[0]);
    if (normal && normal.pt >= DENSE_BELOW) return normal;
    var dense = fitWith(m, SETTINGS[1]);
    if (normal && (!dense || normal.pt >= dense.pt)) return normal;
    return dense || { pt: MIN_PT, name: nameWidth(m, MIN_PT), set: SETTINGS[1] };
  }

  // --- the print page ---

  var CSS = [
    "@page { size: A4 portrait; margin: 0; }",
    "* { box-sizing: border-box; }",
    "html, body { margin: 0; padding: 0; background: #fff; }",
    ".wk {",
    "  --a: #0b1d49; --g: #f0c04f; --s: #eef3ff;",
    "  --serif: David, 'Frank Ruhl Libre', 'Times New Roman', serif, 'David CLM', 'Frank Ruehl CLM', 'Noto Serif Hebrew', 'Noto Color Emoji';",
    "  --sans: Arial, 'Segoe UI', sans-serif, 'Noto Sans Hebrew', 'Noto Sans', 'Noto Color Emoji';",
    "  width: " + PAGE_W + "mm; height: " + (PAGE_H - 0.5) + "mm; overflow: hidden;",
    "  padding: " + PAD_Y + "mm " + PAD_X + "mm; display: flex; flex-direction: column; gap: .8em;",
    "  font-family: var(--sans); line-height: 1.25; color: #1d2233; direction: rtl;",
    "  -webkit-print-color-adjust: exact; print-color-adjust: exact;",
    "}",
    ".wk-head {",
    "  display: flex; align-items: center; gap: 1em; padding-bottom: .5em;",
    "  border-bottom: .28em double var(--a);",
    "}",
    ".wk-logo { height: 4.4em; width: auto; max-width: 7em; object-fit: contain; flex: none; }",
    ".wk-who { flex: 1; min-width: 0; }",
    ".wk-name { font: bold 2.3em/1.1 var(--serif); color: var(--a); overflow-wrap: anywhere; }",
    ".wk-sub { font-size: 1.05em; line-height: 1.3; color: #4a5068; overflow-wrap: anywhere; }",
    ".wk-place { font-size: 1em; line-height: 1.3; color: #4a5068; }",
    ".wk-when { text-align: left; flex: none; max-width: 38%; }",
    ".wk-read { font: bold 1.6em/1.15 var(--serif); color: var(--a); }",
    ".wk-special { font-weight: bold; color: #8a6410; line-height: 1.25; }",
    ".wk-date { font-size: .9em; line-height: 1.3; color: #4a5068; font-variant-numeric: tabular-nums; }",
    ".wk-clamp2 { display: -webkit-box; -webkit-box-orient: vertical; -webkit-line-clamp: 2; overflow: hidden; }",
    ".wk-shab {",
    "  display: flex; justify-content: center; gap: 1em; padding: .45em 1em; border-radius: .6em;",
    "  background: var(--a); color: #fff;",
    "}",
    ".wk-shab div { flex: 1; max-width: 16em; text-align: center; }",
    ".wk-shab span { display: block; font-size: .9em; line-height: 1.3; color: var(--g); }",
    ".wk-shab b { display: block; font-size: 1.9em; line-height: 1.15; font-variant-numeric: tabular-nums; }",
    ".wk-h { font: bold 1.25em/1.4 var(--serif); color: var(--a); margin: 0; }",
    ".wk-h::after { content: ''; display: inline-block; width: 3em; height: .12em; background: var(--g); margin-inline-start: .5em; vertical-align: middle; }",
    ".wk-t { width: 100%; border-collapse: collapse; table-layout: fixed; }",
    ".wk-t th, .wk-t td { padding: var(--pad) .3em; text-align: center; border-bottom: .06em solid #d5d9e6; }",
    ".wk-t thead th { background: var(--a); color: #fff; font-weight: bold; border-bottom: 0; vertical-align: top; }",
    ".wk-t thead th.wk-sh { background: var(--g); color: var(--a); }",
    ".wk-t thead th:first-child { background: transparent; }",
    ".wk-t th small { display: block; font-weight: normal; font-size: .85em; line-height: 1.25; }",
    ".wk-t th small + small { font-size: .8em; opacity: .85; }",
    ".wk-t th i { display: block; font-style: normal; font-size: .75em; line-height: 1.25; color: var(--g); }",
    ".wk-t th.wk-sh i { color: #7a1020; }",
    ".wk-t tbody th { text-align: right; font-weight: bold; color: var(--a); overflow-wrap: anywhere; }",
    ".wk-t tbody th span { display: -webkit-box; -webkit-box-orient: vertical; -webkit-line-clamp: 2; overflow: hidden; }",
    ".wk-t td { font-size: 1.05em; font-variant-numeric: tabular-nums; white-space: nowrap; }",
    ".wk-t td.wk-sh { background: var(--s); }",
    ".wk-t tr.wk-hl td { font-weight: bold; color: var(--a); }",
    ".wk-t td.wk-na, .wk-t tr.wk-hl td.wk-na { color: #a3a8b8; font-weight: normal; }",
    ".wk-t tr.wk-hl th { color: #8a6410; }",
    ".wk-z td { font-size: .95em; }",
    ".wk-z tbody th { font-weight: normal; color: #1d2233; }",
    ".wk-cards { display: grid; gap: .6em; }",
    ".wk-card {",
    "  border: .08em solid #d5d9e6; border-inline-start: .35em solid var(--g); border-radius: .4em;",
    "  padding: .4em .6em; break-inside: avoid; min-width: 0;",
    "}",
    ".wk-kind { font-size: .8em; line-height: 1.3; color: #8a6410; font-weight: bold; }",
    ".wk-title { font-size: 1.05em; line-height: 1.25; font-weight: bold; color: var(--a); overflow-wrap: anywhere; }",
    ".wk-text { font-size: .92em; line-height: 1.35; white-space: pre-line; overflow-wrap: anywhere;",
    "  display: -webkit-box; -webkit-box-orient: vertical; -webkit-line-clamp: var(--lines); overflow: hidden; }",
    ".wk-text2 { font-size: .8em; line-height: 1.3; color: #4a5068; overflow: hidden; white-space: nowrap; text-overflow: ellipsis; }",
    ".wk-credit { margin-top: auto; padding-top: .4em; border-top: .06em solid #d5d9e6; text-align: center; font-size: .75em; line-height: 1.3; color: #7a7a86; }"
  ].join("\n");

  function esc(text) {
    return Core.esc(text);
  }

  function div(cls, text) {
    return '<div class="' + cls + '">' + esc(text) + "</div>";
  }

  function headHTML(m) {
    var logo = m.logo ? '<img class="wk-logo" alt="" src="/media/' + esc(m.logo) + '">' : "";
    var special = m.special.length ? div("wk-special wk-clamp2", m.special.join(" · ")) : "";
    return (
      '<header class="wk-head">' +
      logo +
      '<div class="wk-who">' +
      div("wk-name wk-clamp2", m.shul) +
      (m.sub ? div("wk-sub wk-clamp2", m.sub) : "") +
      div("wk-place", "📍 " + m.place) +
      "</div>" +
      '<div class="wk-when">' +
      div("wk-read", m.reading || SHABBAT) +
      special +
      div("wk-date", m.hebRange) +
      div("wk-date", m.civilRange) +
      "</div></header>"
    );
  }

  function shabbatHTML(m) {
    return (
      '<div class="wk-shab">' +
      m.shabbat
        .map(function (item) {
          return (
            "<div><span>" +
            esc(item.sign + " " + item.label) +
            "</span><b>" +
            esc(item.t) +
            "</b></div>"
          );
        })
        .join("") +
      "</div>"
    );
  }

  // The table's head: an empty corner, then each day, with its dates and
  // notes when `withDates`.
  function daysHead(m, withDates) {
    return (
      "<thead><tr><th></th>" +
      m.days
        .map(function (day) {
          var notes = withDates
            ? day.notes
                .map(function (note) {
                  return "<i>" + esc(note) + "</i>";
                })
                .join("")
            : "";
          var dates = withDates
            ? "<small>" + esc(day.heb) + "</small><small>" + esc(day.civil) + "</small>"
            : "";
          return (
            "<th" +
            (day.shade ? ' class="wk-sh"' : "") +
            ">" +
            esc(day.name) +
            dates +
            notes +
            "</th>"
          );
        })
        .join("") +
      "</tr></thead>"
    );
  }

  function cellHTML(day, cell) {
    var classes = (day.shade ? " wk-sh" : "") + (cell.on ? "" : " wk-na");
    return (
      "<td" + (classes ? ' class="' + classes.slice(1) + '"' : "") + ">" + esc(cell.t) + "</td>"
    );
  }

  // The name column as wide as the layout chose, the days sharing the rest.
  function colgroup(lay) {
    var name = Math.round(lay.name * 10) / 10;
    var day = Math.floor(((INNER_W - name) / 7) * 100) / 100;
    var cols = '<col style="width:' + name + 'mm">';
    for (var i = 0; i < 7; i++) cols += '<col style="width:' + day + 'mm">';
    return "<colgroup>" + cols + "</colgroup>";
  }

  function rowHTML(m, row) {
    return (
      "<tr" +
      (row.hl ? ' class="wk-hl"' : "") +
      "><th><span>" +
      esc(row.n) +
      "</span></th>" +
      row.cells
        .map(function (cell, i) {
          return cellHTML(m.days[i], cell);
        })
        .join("") +
      "</tr>"
    );
  }

  // A table of the week under its heading: the prayers' (`withDates`, its
  // head with the dates and notes) or the halachic times'.
  function tableHTML(m, lay, heading, rows, withDates) {
    if (!rows.length) return "";
    return (
      '<h2 class="wk-h">' +
      esc(heading) +
      '</h2><table class="wk-t' +
      (withDates ? "" : " wk-z") +
      '">' +
      colgroup(lay) +
      daysHead(m, withDates) +
      "<tbody>" +
      rows
        .map(function (row) {
          return rowHTML(m, row);
        })
        .join("") +
      "</tbody></table>"
    );
  }

  function cardHTML(slide) {
    return (
      '<div class="wk-card">' +
      div("wk-kind", slide.sign + " " + slide.kind) +
      (slide.title ? div("wk-title wk-clamp2", slide.title) : "") +
      (slide.text ? div("wk-text", slide.text) : "") +
      (slide.sub ? div("wk-text2", slide.sub) : "") +
      "</div>"
    );
  }

  function slidesHTML(m) {
    if (!m.slides.length) return "";
    var cols = slideColumns(m.slides.length);
    return (
      '<h2 class="wk-h">📢 ' +
      SLIDES +
      '</h2><div class="wk-cards" style="grid-template-columns:repeat(' +
      cols +
      ',minmax(0,1fr))">' +
      m.slides.map(cardHTML).join("") +
      "</div>"
    );
  }

  // The page's colours from the board's theme, its type size and density.
  function pageCSS(m, lay) {
    var vars = {
      "--a": m.theme.a,
      "--g": m.theme.g,
      "--s": m.theme.s,
      "--pad": lay.set.pad + "em",
      "--lines": lay.set.lines,
      "font-size": lay.pt + "pt"
    };
    var text = Object.keys(vars)
      .map(function (key) {
        return key + ": " + vars[key] + ";";
      })
      .join(" ");
    return CSS + "\n.wk { " + text + " }";
  }

  function titleOf(m) {
    return [TITLE, m.shul, m.reading].filter(Boolean).join(" · ");
  }

  // The print page's parts for print data `data`, {doc, date}: the board
  // and a date text of the week (any other value: today's week).
  function kit(data) {
    data = data !== null && typeof data === "object" ? data : {};
    var m = model(data.doc, data.date);
    var lay = layout(m);
    return {
      title: titleOf(m),
      css: pageCSS(m, lay),
      body:
        '<main class="wk">' +
        headHTML(m) +
        shabbatHTML(m) +
        tableHTML(m, lay, "🙏 " + PRAYERS, m.prayers, true) +
        tableHTML(m, lay, "⏱️ " + ZMANIM, m.zmanim, false) +
        slidesHTML(m) +
        div("wk-credit", m.credit) +
        "</main>"
    };
  }

  // --- the Word file ---

  function hex(colour) {
    return colour.replace("#", "").toUpperCase();
  }

  function run(text, extra) {
    var out = { text: text };
    for (var key in extra) out[key] = extra[key];
    return out;
  }

  function para(runs, extra) {
    var out = { t: "p", runs: runs, align: "center" };
    for (var key in extra) out[key] = extra[key];
    return out;
  }

  function cell(runs, shade) {
    var out = { paras: [runs] };
    if (shade) out.shade = shade;
    return out;
  }

  // A line of Word text at `size` points, as tall as the Hebrew type sets
  // it; a table cell's line, which the paragraph's own mark keeps from
  // shrinking with its text; and the parts of a cell or a heading that do
  // not shrink.
  function wordLine(size) {
    return size * WORD_LINE;
  }

  function cellLine(size) {
    return 1.15 * size + 3;
  }

  var WORD_CELL_Y = 6 + 2;
  var WORD_H2 = wordLine(15) + 6 + 10;
  var WORD_AFTER_TABLE = wordLine(6) + 4;

  // Lines a text takes across `widthPt` at `size` points.
  function wordLines(text, size, widthPt) {
    return linesOf(text, 1, widthPt * MM_PER_PT, size);
  }

  // The Word tables' column widths in percent: the name column wide enough
  // for the longest name at `size` (within a fifth and a half of the
  // table), the days sharing the rest.
  function wordWidths(m, size) {
    var longest = m.prayers.concat(m.zmanim).reduce(function (most, row) {
      return Math.max(most, widthEm(row.n));
    }, 0);
    var want = Math.ceil(((longest * size + WORD_CELL_PT) / WORD_TABLE_PT) * 100);
    var day = Math.floor((100 - Math.min(50, Math.max(23, want))) / 7);
    return [100 - 7 * day, day, day, day, day, day, day, day];
  }

  function wordTableHeight(rows, headLines, size, namePt) {
    return rows.reduce(
      function (sum, row) {
        var lines = Math.min(2, wordLines(row.n, size, namePt));
        return sum + lines * cellLine(size) + WORD_CELL_Y;
      },
      headLines * (cellLine(size) + 2) + 6 + WORD_AFTER_TABLE
    );
  }

  // The Word header's height in points: the logo, the name, the line
  // under it, the place, the reading, the dates and the Shabbat times.
  function wordHeadHeight(m, logoH) {
    var name = wordLine(22) * wordLines(m.shul, 22, WORD_TABLE_PT) + 8;
    var sub = m.sub ? wordLine(12) * wordLines(m.sub, 12, WORD_TABLE_PT) + 2 : 0;
    var lines = wordLine(11) + 4 + wordLine(16) + 2 + wordLine(11) + 6;
    var shabbat = wordLine(11) + wordLine(18) + 10 + WORD_AFTER_TABLE;
    return (logoH ? logoH + 8 : 0) + name + sub + lines + shabbat;
  }

  function wordSlidesHeight(m, size) {
    var sizes = slideSizes(size);
    return m.slides.reduce(function (sum, slide) {
      var title = wordLines(slide.kind + ": " + slide.title, sizes.title, WORD_TABLE_PT);
      var text = slide.text ? wordLines(slide.text, sizes.text, WORD_TABLE_PT) : 0;
      return (
        sum +
        wordLine(sizes.title) * title +
        1 +
        (text ? wordLine(sizes.text) * text + 1 : 0) +
        (slide.sub ? wordLine(sizes.sub) + 6 : 0)
      );
    }, WORD_H2);
  }

  // The Word document's height in points with its tables at `size`.
  function wordHeight(m, size, logoH) {
    var notes = m.days.reduce(function (most, day) {
      return Math.max(most, day.notes.length);
    }, 0);
    var namePt = (wordWidths(m, size)[0] / 100) * WORD_TABLE_PT - WORD_CELL_PT;
    return (
      wordHeadHeight(m, logoH) +
      WORD_H2 +
      wordTableHeight(m.prayers, 3 + notes, size, namePt) +
      (m.zmanim.length ? WORD_H2 + wordTableHeight(m.zmanim, 1, size, namePt) : 0) +
      (m.slides.length ? wordSlidesHeight(m, size) : 0)
    );
  }

  // The tables' type size in the Word file, in whole points: the largest
  // from 11 down to 7 at which the document fits one page, else 7, which
  // takes the fewest. Word's cells keep their margins and their lines a
  // least height, so a large board takes more pages there than on the
  // print page.
  function wordSize(m, logoH) {
    for (var size = 11; size > 7; size--)
      if (wordHeight(m, size, logoH) <= WORD_PAGE_PT) return size;
    return 7;
  }

  function dayHeadRow(m, size, theme, withDates) {
    var head = [cell([], "")];
    m.days.forEach(function (day) {
      var colour = day.shade ? hex(theme.a) : "FFFFFF";
      var small = { size: size - 1, color: colour };
      var paras = [[run(day.name, { b: true, size: size, color: colour })]];
      if (withDates) {
        paras.push([run(day.heb, small)], [run(day.civil, small)]);
        day.notes.forEach(function (note) {
          paras.push([run(note, { size: size - 1, b: true, color: colour })]);
        });
      }
      head.push({ paras: paras, shade: hex(day.shade ? theme.g : theme.a) });
    });
    return head;
  }

  function tableBlock(m, rows, size, withNotes) {
    var body = rows.map(function (row) {
      var cells = [cell([run(row.n, { b: true, size: size, color: hex(m.theme.a) })])];
      row.cells.forEach(function (c, i) {
        var look = c.on ? { size: size, b: row.hl === true } : { size: size, color: "A3A8B8" };
        cells.push(cell([run(c.t, look)], m.days[i].shade ? hex(m.theme.s) : ""));
      });
      return cells;
    });
    return {
      t: "table",
      rows: [dayHeadRow(m, size, m.theme, withNotes)].concat(body),
      head: true,
      widths: wordWidths(m, size),
      center: true
    };
  }

  // The announcements' type follows the tables' a little larger: the
  // title's, the text's and the small line's sizes for tables at `size`.
  function slideSizes(size) {
    return {
      title: Math.min(12, size + 3),
      text: Math.min(11, size + 2),
      sub: Math.min(10, size + 1)
    };
  }

  function slideBlocks(m, size) {
    var sizes = slideSizes(size);
    var out = [];
    m.slides.forEach(function (slide) {
      var kind = run(slide.kind + (slide.title ? ": " : ""), {
        b: true,
        size: sizes.title,
        color: "8A6410"
      });
      var title = run(slide.title, { b: true, size: sizes.title });
      out.push(para([kind, title], { space: 1, keep: true, align: "" }));
      if (slide.text)
        out.push(para([run(slide.text, { size: sizes.text })], { space: 1, align: "" }));
      if (slide.sub)
        out.push(para([run(slide.sub, { size: sizes.sub, color: "4A5068" })], { align: "" }));
    });
    return out;
  }

  // The logo's picture run, its size in whole points (the Word writer reads
  // whole numbers only), or null without a picture.
  function pictureRun(logo) {
    if (!logo || typeof logo !== "object" || typeof logo.img !== "string" || !logo.img) return null;
    var w = Math.round(Core.num(logo.w, 1, 500, 80));
    return { img: logo.img, w: w, h: Math.round(Core.num(logo.h, 1, 700, w)) };
  }

  function heading(text) {
    return { t: "h2", runs: [run(text)] };
  }

  // The same week as a Word document description {title, credit, blocks}
  // for board `raw` and date text `date`; `logo`, when given, is a picture
  // run ({img: a PNG or JPEG data address, w, h} in points) put above the
  // name, since the file cannot reach the media store itself.
  function doc(raw, date, logo) {
    var m = model(raw, date);
    var picture = pictureRun(logo);
    var size = wordSize(m, picture ? picture.h : 0);
    var theme = m.theme;
    var blocks = [];
    if (picture) blocks.push(para([picture], { space: 2 }));
    blocks.push({ t: "h1", align: "center", runs: [run(m.shul, { color: hex(theme.a) })] });
    if (m.sub) blocks.push(para([run(m.sub, { size: 12, color: "4A5068" })], { space: 2 }));
    blocks.push(para([run(m.place, { size: 11, color: "4A5068" })], { space: 4 }));
    var reading = [run(m.reading || SHABBAT, { b: true, size: 16, color: hex(theme.a) })];
    if (m.special.length)
      reading.push(run(" · " + m.special.join(" · "), { b: true, size: 12, color: "8A6410" }));
    blocks.push(para(reading, { space: 2 }));
    blocks.push(
      para([run(m.hebRange + " · " + m.civilRange, { size: 11, color: "4A5068" })], { space: 6 })
    );
    blocks.push({
      t: "table",
      center: true,
      rows: [
        m.shabbat.map(function (item) {
          return {
            paras: [
              [run(item.label, { size: 11, color: hex(theme.g) })],
              [run(item.t, { b: true, size: 18, color: "FFFFFF" })]
            ],
            shade: hex(theme.a)
          };
        })
      ]
    });
    blocks.push(heading(PRAYERS));
    blocks.push(tableBlock(m, m.prayers, size, true));
    if (m.zmanim.length) {
      blocks.push(heading(ZMANIM));
      blocks.push(tableBlock(m, m.zmanim, size, false));
    }
    if (m.slides.length) {
      blocks.push(heading(SLIDES));
      blocks = blocks.concat(slideBlocks(m, size));
    }
    return { title: titleOf(m), credit: m.credit, blocks: blocks };
  }

  return { kit: kit, doc: doc };
})();
