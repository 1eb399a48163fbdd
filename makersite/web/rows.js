// The prayer rows of Friday evening, Shabbat and weekdays on the phone: a
// card each, read back into the board on every edit, with the time counted
// from a time of the day said in words, and adding, moving and removing
// rows. A list is built anew from the board when its rows change place or
// mode; typing only reads the card and rewrites its words.
var PhRows = (function () {
  "use strict";
  var KEYS = ["fri", "shab", "week"];
  var LIMITS = { fri: 12, shab: 12, week: 10 };
  var EMPTY = "אין עדיין.";
  var DELETED = "השורה נמחקה.";
  var UNDO = "↩ ביטול";
  var NO_NAME = "בלי שם השורה לא מופיעה על הלוח.";
  var NO_DAY = "לא סומן אף יום: השורה לא מופיעה על הלוח.";
  var NO_TIME = "צריך שעה. השעה הקודמת נשארה.";

  var page = null;

  function listEl(k) {
    return PhUi.$("r_" + k);
  }

  function rowsOf(k) {
    return page.doc().rows[k];
  }

  function baseOptions(k, chosen) {
    var keys = k === "week" ? Core.RELWEEK : Object.keys(Core.REL);
    return PhUi.options(
      keys.map(function (key) {
        return [key, Core.REL[key]];
      }),
      chosen
    );
  }

  function fixedLine(r) {
    return (
      '<label class="field">השעה <input type="time" data-f="v" value="' +
      Core.esc(r.v) +
      '"></label>'
    );
  }

  function relLine(k, r) {
    return (
      '<div class="offset"><input type="number" data-f="abs" inputmode="numeric" min="0" max="300" step="1" aria-label="כמה דקות" value="' +
      Math.abs(r.o) +
      '"><select data-f="dir" aria-label="לפני או אחרי">' +
      PhUi.options(
        [
          ["-1", "דק׳ לפני"],
          ["1", "דק׳ אחרי"]
        ],
        r.o < 0 ? "-1" : "1"
      ) +
      '</select><select data-f="z" aria-label="איזה זמן">' +
      baseOptions(k, r.z) +
      '</select></div><p class="words"></p>'
    );
  }

  function rowHtml(k, r, i) {
    return (
      '<div class="card pr ' +
      r.mode +
      '" data-k="' +
      k +
      '" data-i="' +
      i +
      '"><input type="text" data-f="n" maxlength="60" placeholder="למשל: שחרית" aria-label="שם התפילה" value="' +
      Core.esc(r.n) +
      '"><div class="line"><select data-f="mode" aria-label="איך קובעים את השעה">' +
      PhUi.options(
        [
          ["fixed", "שעה קבועה"],
          ["rel", "לפי זמן היום"]
        ],
        r.mode
      ) +
      "</select>" +
      PhUi.cardButtons("מחיקה") +
      "</div>" +
      (r.mode === "rel" ? relLine(k, r) : fixedLine(r)) +
      (k === "week"
        ? '<div class="days">' + PhUi.chips(r.days, [0, 1, 2, 3, 4, 5]) + "</div>"
        : "") +
      '<p class="warn" hidden></p></div>'
    );
  }

  function warningOf(k, r) {
    if (!r.n.trim()) return NO_NAME;
    if (k === "week" && !r.days) return NO_DAY;
    return "";
  }

  // The parts of a card that follow from its row: the words of a counted
  // time and the warning.
  function soft(k, el, r) {
    var words = el.querySelector(".words");
    if (words) words.textContent = PhWords.rel(r);
    var warn = el.querySelector(".warn");
    warn.textContent = warningOf(k, r);
    warn.hidden = !warn.textContent;
  }

  function drawList(k) {
    var rows = rowsOf(k);
    var list = listEl(k);
    list.innerHTML = rows.length
      ? rows
          .map(function (r, i) {
            return rowHtml(k, r, i);
          })
          .join("")
      : '<p class="hint empty">' + EMPTY + "</p>";
    Array.prototype.forEach.call(list.querySelectorAll(".pr"), function (el, i) {
      soft(k, el, rows[i]);
    });
  }

  function draw() {
    KEYS.forEach(drawList);
  }

  function value(el, f) {
    return el.querySelector('[data-f="' + f + '"]').value;
  }

  // The new row from its card, as the desktop editor reads one: a row that
  // turns counted starts from candle lighting (Friday) or sunset, one that
  // turns fixed keeps its time or takes 08:00, and an emptied time keeps
  // the time before.
  function readRow(k, el, old) {
    var mode = value(el, "mode");
    var r = { n: value(el, "n"), mode: mode, v: old.v, z: old.z, o: old.o, days: old.days };
    if (mode !== old.mode && mode === "rel") {
      r.z = k === "fri" ? "candle" : "shkia";
      r.o = k === "fri" ? 10 : -15;
    } else if (mode !== old.mode) {
      r.v = old.v || "08:00";
    } else if (mode === "fixed") {
      r.v = value(el, "v") || old.v;
    } else {
      var minutes = Math.abs(Number(value(el, "abs")));
      r.z = value(el, "z");
      r.o = (isFinite(minutes) ? minutes : 0) * Number(value(el, "dir"));
    }
    if (k === "week") r.days = PhUi.tickedDays(el.querySelector(".days"));
    return Core.row(r, k === "week");
  }

  function cardOf(event) {
    var el = event.target.closest(".pr");
    return el
      ? { k: el.getAttribute("data-k"), el: el, i: Number(el.getAttribute("data-i")) }
      : null;
  }

  function onEdit(event) {
    var at = cardOf(event);
    if (!at) return;
    var old = rowsOf(at.k)[at.i];
    var r = readRow(at.k, at.el, old);
    rowsOf(at.k)[at.i] = r;
    page.changed();
    if (r.mode !== old.mode) drawList(at.k);
    else soft(at.k, at.el, r);
  }

  // A fixed time that is emptied shows the time kept again, with a word.
  function onChange(event) {
    var t = event.target;
    if (t.getAttribute("data-f") === "v" && !t.value) {
      var at = cardOf(event);
      t.value = rowsOf(at.k)[at.i].v;
      PhUi.toast(NO_TIME, null, true);
      return;
    }
    onEdit(event);
  }

  function full(k) {
    if (rowsOf(k).length < LIMITS[k]) return false;
    PhUi.toast("אפשר עד " + LIMITS[k] + " שורות כאן.", null, true);
    return true;
  }

  function remove(k, i) {
    var gone = rowsOf(k).splice(i, 1)[0];
    page.changed();
    drawList(k);
    PhUi.toast(DELETED, {
      label: UNDO,
      run: function () {
        if (full(k)) return;
        var now = rowsOf(k);
        now.splice(Math.min(i, now.length), 0, gone);
        page.changed();
        drawList(k);
      }
    });
  }

  function move(k, i, by) {
    if (!PhUi.swap(rowsOf(k), i, by)) return;
    page.changed();
    drawList(k);
    var btn = by < 0 ? "[data-up]" : "[data-down]";
    listEl(k).querySelectorAll(".pr")[i + by].querySelector(btn).focus();
  }

  function add(k) {
    if (full(k)) return;
    var r = { n: "", mode: "fixed", v: "08:00" };
    if (k === "week") r.days = "01234";
    rowsOf(k).push(Core.row(r, k === "week"));
    page.changed();
    drawList(k);
    var cards = listEl(k).querySelectorAll(".pr");
    cards[cards.length - 1].querySelector('[data-f="n"]').focus();
  }

  // `owner` gives the board being edited (doc) and hears of every edit
  // (changed).
  function start(owner) {
    page = owner;
    KEYS.forEach(function (k) {
      var list = listEl(k);
      list.addEventListener("input", onEdit);
      list.addEventListener("change", onChange);
      list.addEventListener(
        "click",
        PhUi.onCardClick(".pr", {
          up: function (i) {
            move(k, i, -1);
          },
          down: function (i) {
            move(k, i, 1);
          },
          rm: function (i) {
            remove(k, i);
          }
        })
      );
    });
    document.querySelectorAll("[data-add]").forEach(function (btn) {
      btn.addEventListener("click", function () {
        add(btn.getAttribute("data-add"));
      });
    });
  }

  return { start: start, draw: draw };
})();
