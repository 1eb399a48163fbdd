// The prayer rows of Friday evening, Shabbat and weekdays: drawing them,
// reading an edited row back into the board, the computed times of the
// week beside them with how each came about, and adding, moving and
// removing rows. A list is built anew only when the shape of its rows
// changes; otherwise its controls are set in place, so that a redraw never
// takes the focus or the click away from the user.
var EdRows = (function () {
  "use strict";
  var KEYS = ["fri", "shab", "week"];
  var LIMITS = { fri: 12, shab: 12, week: 10 };
  // The day each list's computed time belongs to (weekday rows: today).
  var DAY = { fri: 5, shab: 6 };
  var DELETED = "השורה נמחקה.";
  var UNDO = "↩ ביטול";
  var NO_NAME = "בלי שם השורה לא מופיעה על המסך.";
  var NO_DAY = "לא סומן אף יום: השורה לא מופיעה על המסך.";

  var ed = null;

  function listEl(k) {
    return Base.$("r_" + k);
  }

  function rowsOf(k) {
    return ed.doc().rows[k];
  }

  function dayOf(k) {
    return k === "week" ? ed.weekday() : DAY[k];
  }

  function options(pairs, chosen) {
    return pairs
      .map(function (pair) {
        var on = pair[0] === chosen ? " selected" : "";
        return '<option value="' + pair[0] + '"' + on + ">" + Core.esc(pair[1]) + "</option>";
      })
      .join("");
  }

  function baseKeys(k) {
    return k === "week" ? Core.RELWEEK : Object.keys(Core.REL);
  }

  function baseOptions(k, chosen) {
    return options(
      baseKeys(k).map(function (key) {
        return [key, Core.REL[key]];
      }),
      chosen
    );
  }

  function secondLine(k, r) {
    if (r.mode !== "rel") return EdTime.tmIn("v", r.v, "השעה");
    return (
      '<input type="number" data-f="abs" min="0" max="300" step="1" aria-label="כמה דקות" value="' +
      Math.abs(r.o) +
      '"><select data-f="dir" aria-label="לפני או אחרי">' +
      options(
        [
          ["-1", "דק׳ לפני"],
          ["1", "דק׳ אחרי"]
        ],
        r.o < 0 ? "-1" : "1"
      ) +
      '</select><select data-f="z" aria-label="איזה זמן">' +
      baseOptions(k, r.z) +
      "</select>"
    );
  }

  function rowHtml(k, r, i) {
    var title = k === "week" ? "השעה היום" : "השעה בשבוע הזה";
    return (
      '<div class="pr ' +
      r.mode +
      '" data-k="' +
      k +
      '" data-i="' +
      i +
      '"><div class="l1"><input type="text" data-f="n" maxlength="60" placeholder="למשל: שחרית" aria-label="שם התפילה" value="' +
      Core.esc(r.n) +
      '"><select data-f="mode" aria-label="איך קובעים את השעה">' +
      options(
        [
          ["fixed", "שעה קבועה"],
          ["rel", "לפי זמן היום"]
        ],
        r.mode
      ) +
      "</select>" +
      EdCards.buttons("מחיקה") +
      '</div><div class="l2">' +
      secondLine(k, r) +
      '<b class="ct" title="' +
      title +
      '"></b></div>' +
      (r.mode === "rel" ? '<div class="why"></div>' : "") +
      (k === "week"
        ? '<div class="l3">' + EdSched.chips(r.days, [0, 1, 2, 3, 4, 5]) + "</div>"
        : "") +
      '<div class="warn" hidden></div></div>'
    );
  }

  // How a counted time came about, as the gabbai would check it against a
  // printed calendar: "שקיעה 19:47 − 15 דק׳, מעוגל ל-19:30".
  function whyText(why) {
    var name =
      why.z === "candle" ? Core.REL.candle : why.z === "out" ? Core.REL.out : Core.ZL[why.z];
    if (!Core.okTime(why.from)) return name + ": אין זמן כזה ביום הזה";
    var text = name + " " + why.from;
    if (why.o) text += (why.o < 0 ? " − " : " + ") + Math.abs(why.o) + " דק׳";
    if (why.t !== why.sum) text += ", מעוגל ל-" + why.t;
    return text;
  }

  function warningOf(k, r) {
    if (!r.n.trim()) return NO_NAME;
    if (k === "week" && !r.days) return NO_DAY;
    return "";
  }

  // Writes a text only when it differs: every keystroke redraws the parts
  // below in all the rows, and a text written again, even the same one, has
  // the browser lay the row out again.
  function setText(el, text) {
    if (el.textContent !== text) el.textContent = text;
  }

  // The parts of a row that follow from the board and the week: its
  // computed time, how it came about, and its warning.
  function softRow(k, el, r, week) {
    var day = dayOf(k);
    setText(el.querySelector(".ct"), week.time(r, day));
    var whyEl = el.querySelector(".why");
    if (whyEl) setText(whyEl, whyText(week.why(r, day)));
    var warn = warningOf(k, r);
    var warnEl = el.querySelector(".warn");
    setText(warnEl, warn);
    if (warnEl.hidden !== !warn) warnEl.hidden = !warn;
  }

  // Rewrites the computed times of every row in place.
  function soft() {
    var week = ed.week();
    KEYS.forEach(function (k) {
      var rows = rowsOf(k);
      Array.prototype.forEach.call(listEl(k).querySelectorAll(".pr"), function (el, i) {
        if (rows[i]) softRow(k, el, rows[i], week);
      });
    });
  }

  // Sets a drawn row's controls to the board's row.
  function putRow(k, el, r) {
    EdCards.setValue(el.querySelector('[data-f="n"]'), r.n);
    EdCards.setValue(el.querySelector('[data-f="mode"]'), r.mode);
    if (r.mode === "rel") {
      EdCards.setValue(el.querySelector('[data-f="abs"]'), String(Math.abs(r.o)));
      // No minutes say nothing of the direction: the select keeps its own,
      // so that the minutes typed next keep the direction chosen.
      if (r.o !== 0) EdCards.setValue(el.querySelector('[data-f="dir"]'), r.o < 0 ? "-1" : "1");
      EdCards.setValue(el.querySelector('[data-f="z"]'), r.z);
    } else {
      EdTime.put(el.querySelector('[data-f="v"]'), r.v);
    }
    if (k === "week") EdSched.putDays(el.querySelector(".l3"), r.days);
  }

  function shapeOf(rows) {
    return rows
      .map(function (r) {
        return r.mode;
      })
      .join(",");
  }

  function drawList(k, week) {
    var rows = rowsOf(k);
    EdCards.draw(
      listEl(k),
      ".pr",
      rows,
      shapeOf(rows),
      function (r, i) {
        return rowHtml(k, r, i);
      },
      function (el, r) {
        putRow(k, el, r);
        softRow(k, el, r, week());
      },
      "אין עדיין."
    );
  }

  // The week is worked out when a row is first drawn: the first draw of a
  // large board can leave every row for later, and the first week of a
  // window takes a while (the browser loads its time zones for it).
  function drawRows() {
    var week = null;
    function weekNow() {
      if (!week) week = ed.week();
      return week;
    }
    KEYS.forEach(function (k) {
      drawList(k, weekNow);
    });
  }

  // Reads an edited row back into the board; tells whether its mode changed.
  function readRow(k, el) {
    var i = Number(el.getAttribute("data-i"));
    var old = rowsOf(k)[i];
    var mode = el.querySelector('[data-f="mode"]').value;
    var r = {
      n: el.querySelector('[data-f="n"]').value,
      mode: mode,
      v: old.v,
      z: old.z,
      o: old.o,
      days: old.days
    };
    if (mode !== old.mode && mode === "rel") {
      r.z = k === "fri" ? "candle" : "shkia";
      r.o = k === "fri" ? 10 : -15;
    } else if (mode !== old.mode) {
      r.v = old.v || "08:00";
    } else if (mode === "fixed") {
      r.v = EdTime.tmv(el.querySelector('[data-f="v"]')) || old.v;
    } else {
      r.z = el.querySelector('[data-f="z"]').value;
      // The minutes are a size; the direction select alone says before or after.
      var minutes = Math.abs(Number(el.querySelector('[data-f="abs"]').value));
      r.o = (isFinite(minutes) ? minutes : 0) * Number(el.querySelector('[data-f="dir"]').value);
    }
    if (k === "week") r.days = EdSched.tickedDays(el.querySelector(".l3"));
    rowsOf(k)[i] = Core.row(r, k === "week");
    return mode !== old.mode;
  }

  function rowOf(event) {
    var el = event.target.closest(".pr");
    return el ? { k: el.getAttribute("data-k"), el: el } : null;
  }

  function onInput(event) {
    var t = event.target;
    if (t.type === "checkbox" || t.tagName === "SELECT") return;
    var at = rowOf(event);
    if (!at) return;
    readRow(at.k, at.el);
    ed.save();
    soft();
  }

  function onChange(event) {
    var at = rowOf(event);
    if (!at) return;
    var t = event.target;
    var modeChanged = readRow(at.k, at.el);
    ed.save();
    if (
      modeChanged ||
      t.tagName === "SELECT" ||
      t.type === "checkbox" ||
      t.type === "number" ||
      t.classList.contains("tm")
    )
      ed.all();
    else soft();
  }

  function full(k) {
    if (rowsOf(k).length < LIMITS[k]) return false;
    Base.toast("אפשר עד " + LIMITS[k] + " שורות כאן.", null, true);
    return true;
  }

  function remove(k, i) {
    var rows = rowsOf(k);
    var gone = rows.splice(i, 1)[0];
    ed.save();
    ed.all();
    Base.toast(DELETED, [
      {
        label: UNDO,
        run: function () {
          if (full(k)) return;
          var now = rowsOf(k);
          var at = Math.min(i, now.length);
          now.splice(at, 0, gone);
          ed.save();
          ed.all();
          EdFocus.toItem(listEl(k), ".pr", at, '[data-f="n"]');
        }
      }
    ]);
  }

  function move(k, i, by) {
    var j = EdCards.swap(rowsOf(k), i, by);
    if (j < 0) return;
    ed.save();
    ed.all();
    EdCards.follow(listEl(k), ".pr", j, by);
  }

  function add(k) {
    if (full(k)) return;
    var r = { n: "", mode: "fixed", v: "08:00" };
    if (k === "week") r.days = "01234";
    rowsOf(k).push(Core.row(r, k === "week"));
    ed.save();
    ed.all();
    var rows = listEl(k).querySelectorAll(".pr");
    rows[rows.length - 1].querySelector('[data-f="n"]').focus();
  }

  // `editor` gives the board (doc), the week of the day shown (week), that
  // day's weekday (weekday), save and all.
  function start(editor) {
    ed = editor;
    KEYS.forEach(function (k) {
      var list = listEl(k);
      list.addEventListener("input", onInput);
      list.addEventListener("change", onChange);
      list.addEventListener(
        "click",
        EdCards.onClick(".pr", {
          rm: function (i) {
            remove(k, i);
          },
          up: function (i) {
            move(k, i, -1);
          },
          down: function (i) {
            move(k, i, 1);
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

  return { start: start, draw: drawRows, soft: soft, readRow: readRow, whyText: whyText };
})();
