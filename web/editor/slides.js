// The announcements: one editor each, read back into the board on every
// keystroke, with delete and undo, moving, adding, and a warning for an
// announcement that can never show. The list is built anew only when its
// announcements change place; a redraw otherwise sets the controls in place.
var EdSlides = (function () {
  "use strict";
  var LIMIT = 60;
  var FULL = "אפשר עד 60 מודעות.";
  var DELETED = "המודעה נמחקה.";
  var UNDO = "↩ ביטול";
  var EMPTY = "אין עדיין מודעות. בלי מודעות מוצג שם בית הכנסת והתאריך.";
  var WARN_EMPTY = "בלי כותרת ובלי טקסט המודעה לא מופיעה על המסך.";
  var WARN_DATES = "תאריך הסיום לפני תאריך ההתחלה: המודעה לא תופיע.";
  var WARN_HOURS = "שעת ההתחלה שווה לשעת הסיום: המודעה לא תופיע.";

  var ed = null;

  function list() {
    return Base.$("slides");
  }

  function slides() {
    return ed.doc().slides;
  }

  function kindOptions(chosen) {
    return Object.keys(Core.KINDS)
      .map(function (key) {
        var kind = Core.KINDS[key];
        var on = key === chosen ? " selected" : "";
        return '<option value="' + key + '"' + on + ">" + kind.sign + " " + kind.name + "</option>";
      })
      .join("");
  }

  function slideHtml(s, i) {
    return (
      '<div class="sl' +
      (s.on ? "" : " off") +
      '" data-i="' +
      i +
      '"><div class="l1"><select data-f="k" aria-label="סוג המודעה">' +
      kindOptions(s.k) +
      '</select><input type="text" data-f="title" maxlength="80" placeholder="כותרת" aria-label="כותרת" value="' +
      Core.esc(s.title) +
      '">' +
      EdCards.buttons("מחיקת המודעה") +
      '</div><textarea data-f="text" rows="2" maxlength="400" placeholder="הטקסט של המודעה" aria-label="הטקסט">' +
      Core.esc(s.text) +
      '</textarea><input type="text" data-f="sub" maxlength="80" placeholder="שורה קטנה מתחת (לא חובה), למשל: בשעה 20:30 בבית המדרש" aria-label="שורה קטנה" value="' +
      Core.esc(s.sub) +
      '">' +
      EdSched.whenHtml(s, "מוצגת") +
      '<div class="warn" hidden></div></div>'
    );
  }

  function warningOf(s) {
    if (!s.title.trim() && !s.text.trim()) return WARN_EMPTY;
    if (s.from && s.to && s.to < s.from) return WARN_DATES;
    if (s.t1 && s.t1 === s.t2) return WARN_HOURS;
    return "";
  }

  // Written only when it changes, since it is redrawn on every keystroke.
  function warn(el, s) {
    var text = warningOf(s);
    var w = el.querySelector(".warn");
    if (w.textContent !== text) w.textContent = text;
    if (w.hidden !== !text) w.hidden = !text;
  }

  // Sets a drawn announcement's controls to the board's announcement.
  function put(el, s) {
    ["k", "title", "text", "sub"].forEach(function (f) {
      EdCards.setValue(el.querySelector('[data-f="' + f + '"]'), s[f]);
    });
    EdSched.putWhen(el, s);
    warn(el, s);
  }

  function shapeOf(items) {
    return items
      .map(function (s) {
        return s.id;
      })
      .join("\n");
  }

  function drawSlides() {
    var items = slides();
    EdCards.draw(list(), ".sl", items, shapeOf(items), slideHtml, put, EMPTY);
  }

  function value(el, f) {
    return el.querySelector('[data-f="' + f + '"]').value;
  }

  // Reads an edited announcement back into the board, keeping its id.
  function readSlide(el) {
    var i = Number(el.getAttribute("data-i"));
    var raw = EdSched.readWhen(el);
    raw.id = slides()[i].id;
    ["k", "title", "text", "sub"].forEach(function (f) {
      raw[f] = value(el, f);
    });
    var s = Core.slide(raw);
    slides()[i] = s;
    el.classList.toggle("off", !s.on);
    warn(el, s);
    ed.save();
  }

  function onEdit(event) {
    var el = event.target.closest(".sl");
    if (el) readSlide(el);
  }

  function full() {
    if (slides().length < LIMIT) return false;
    Base.toast(FULL, null, true);
    return true;
  }

  function redraw() {
    ed.save();
    drawSlides();
  }

  // Puts a deleted announcement back where it was, unless it is back already.
  function undo(gone, i) {
    var items = slides();
    var back = items.some(function (s) {
      return s.id === gone.id;
    });
    if (back || full()) return;
    var at = Math.min(i, items.length);
    items.splice(at, 0, gone);
    redraw();
    EdFocus.toItem(list(), ".sl", at, '[data-f="title"]');
  }

  function remove(i) {
    var gone = slides().splice(i, 1)[0];
    redraw();
    Base.toast(DELETED, [
      {
        label: UNDO,
        run: function () {
          undo(gone, i);
        }
      }
    ]);
  }

  function move(i, by) {
    var j = EdCards.swap(slides(), i, by);
    if (j < 0) return;
    redraw();
    EdCards.follow(list(), ".sl", j, by);
  }

  function moveUp(i) {
    move(i, -1);
  }

  function moveDown(i) {
    move(i, 1);
  }

  function add() {
    if (full()) return;
    slides().push(Core.slide({ k: "msg" }));
    redraw();
    var rows = list().querySelectorAll(".sl");
    rows[rows.length - 1].querySelector('[data-f="title"]').focus();
  }

  function start(editor) {
    ed = editor;
    var el = list();
    el.addEventListener("input", onEdit);
    el.addEventListener("change", onEdit);
    el.addEventListener(
      "click",
      EdCards.onClick(".sl", { rm: remove, up: moveUp, down: moveDown })
    );
    Base.$("addSlide").addEventListener("click", add);
  }

  return { start: start, draw: drawSlides };
})();
