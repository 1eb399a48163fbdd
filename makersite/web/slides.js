// The announcements on the phone: a card each with its kind, texts, dates,
// weekdays and hours and its "shown" box, read back into the board on every
// edit (keeping its id), with a warning for one that can never show, and
// adding, moving and deleting with undo. The list is built anew only when
// announcements come, go or change place.
var PhSlides = (function () {
  "use strict";
  var LIMIT = 60;
  var FULL = "אפשר עד 60 מודעות.";
  var DELETED = "המודעה נמחקה.";
  var UNDO = "↩ ביטול";
  var EMPTY = "אין עדיין מודעות. בלי מודעות מוצג שם בית הכנסת והתאריך.";
  var WARN_EMPTY = "בלי כותרת ובלי טקסט המודעה לא מופיעה על הלוח.";
  var WARN_DATES = "תאריך הסיום לפני תאריך ההתחלה: המודעה לא תופיע.";
  var WARN_HOURS = "שעת ההתחלה שווה לשעת הסיום: המודעה לא תופיע.";

  var page = null;

  function list() {
    return PhUi.$("slides");
  }

  function slides() {
    return page.doc().slides;
  }

  function kindOptions(chosen) {
    return PhUi.options(
      Object.keys(Core.KINDS).map(function (key) {
        return [key, Core.KINDS[key].sign + " " + Core.KINDS[key].name];
      }),
      chosen
    );
  }

  function input(type, f, value, label) {
    return (
      '<label class="field">' +
      label +
      ' <input type="' +
      type +
      '" data-f="' +
      f +
      '" value="' +
      Core.esc(value) +
      '"></label>'
    );
  }

  function whenHtml(s) {
    return (
      '<div class="pair">' +
      input("date", "from", s.from, "מתאריך") +
      input("date", "to", s.to, "עד תאריך") +
      '</div><p class="label">⏰ באילו ימים:</p><div class="days">' +
      PhUi.chips(s.days, [0, 1, 2, 3, 4, 5, 6]) +
      '</div><div class="pair hours">' +
      input("time", "t1", s.t1, "משעה") +
      input("time", "t2", s.t2, "עד שעה") +
      "</div>"
    );
  }

  function slideHtml(s, i) {
    return (
      '<div class="card sl' +
      (s.on ? "" : " off") +
      '" data-i="' +
      i +
      '"><div class="head"><select data-f="k" aria-label="סוג המודעה">' +
      kindOptions(s.k) +
      '</select><label class="check"><input type="checkbox" data-f="on"' +
      (s.on ? " checked" : "") +
      '> מוצגת</label></div><input type="text" data-f="title" maxlength="80" placeholder="כותרת" aria-label="כותרת" value="' +
      Core.esc(s.title) +
      '"><textarea data-f="text" rows="3" maxlength="400" placeholder="הטקסט של המודעה" aria-label="הטקסט">' +
      Core.esc(s.text) +
      '</textarea><input type="text" data-f="sub" maxlength="80" placeholder="שורה קטנה מתחת (לא חובה)" aria-label="שורה קטנה" value="' +
      Core.esc(s.sub) +
      '">' +
      whenHtml(s) +
      '<p class="warn" hidden></p>' +
      PhUi.cardButtons("מחיקת המודעה") +
      "</div>"
    );
  }

  function warningOf(s) {
    if (!s.title.trim() && !s.text.trim()) return WARN_EMPTY;
    if (s.from && s.to && s.to < s.from) return WARN_DATES;
    if (s.t1 && s.t1 === s.t2) return WARN_HOURS;
    return "";
  }

  function soft(el, s) {
    el.classList.toggle("off", !s.on);
    var warn = el.querySelector(".warn");
    warn.textContent = warningOf(s);
    warn.hidden = !warn.textContent;
  }

  function draw() {
    var items = slides();
    list().innerHTML = items.length
      ? items.map(slideHtml).join("")
      : '<p class="hint empty">' + EMPTY + "</p>";
    Array.prototype.forEach.call(list().querySelectorAll(".sl"), function (el, i) {
      soft(el, items[i]);
    });
  }

  function value(el, f) {
    return el.querySelector('[data-f="' + f + '"]').value;
  }

  // The announcement from its card, cleaned, with the id it had.
  function readSlide(el, id) {
    var raw = { id: id, on: el.querySelector('[data-f="on"]').checked };
    ["k", "title", "text", "sub", "from", "to", "t1", "t2"].forEach(function (f) {
      raw[f] = value(el, f);
    });
    raw.days = PhUi.tickedDays(el.querySelector(".days"));
    return Core.slide(raw);
  }

  function onEdit(event) {
    var el = event.target.closest(".sl");
    if (!el) return;
    var i = Number(el.getAttribute("data-i"));
    var s = readSlide(el, slides()[i].id);
    slides()[i] = s;
    soft(el, s);
    page.changed();
  }

  function full() {
    if (slides().length < LIMIT) return false;
    PhUi.toast(FULL, null, true);
    return true;
  }

  function redraw() {
    page.changed();
    draw();
  }

  // Puts a deleted announcement back where it was, unless it is back already.
  function undo(gone, i) {
    var items = slides();
    var back = items.some(function (s) {
      return s.id === gone.id;
    });
    if (back || full()) return;
    items.splice(Math.min(i, items.length), 0, gone);
    redraw();
  }

  function remove(i) {
    var gone = slides().splice(i, 1)[0];
    redraw();
    PhUi.toast(DELETED, {
      label: UNDO,
      run: function () {
        undo(gone, i);
      }
    });
  }

  function move(i, by) {
    if (!PhUi.swap(slides(), i, by)) return;
    redraw();
    var btn = by < 0 ? "[data-up]" : "[data-down]";
    list().querySelectorAll(".sl")[i + by].querySelector(btn).focus();
  }

  function add() {
    if (full()) return;
    slides().push(Core.slide({ k: "msg" }));
    redraw();
    var cards = list().querySelectorAll(".sl");
    cards[cards.length - 1].querySelector('[data-f="title"]').focus();
  }

  // `owner` gives the board being edited (doc) and hears of every edit
  // (changed).
  function start(owner) {
    page = owner;
    var el = list();
    el.addEventListener("input", onEdit);
    el.addEventListener("change", onEdit);
    el.addEventListener(
      "click",
      PhUi.onCardClick(".sl", {
        up: function (i) {
          move(i, -1);
        },
        down: function (i) {
          move(i, 1);
        },
        rm: remove
      })
    );
    PhUi.$("addSlide").addEventListener("click", add);
  }

  return { start: start, draw: draw };
})();
