// The pictures and pages: one editor per entry with its thumbnail, adding
// several files at once, moving, and deleting after a question. A deleted
// entry's file is removed from the media store only once the board without
// it is stored, and only when nothing else on the board names that file.
var EdMedia = (function () {
  "use strict";
  var LIMIT = 40;
  var FULL = "אפשר עד 40 תמונות ודפים.";
  var EMPTY = "אין עדיין תמונות. מוסיפים תמונה (JPG, PNG) או דף A4 (גם PDF).";
  var ADDED = "נוסף ✓";
  var ADDED_HIDDEN = 'נוסף. כדי שיופיע על המסך, צריך לבחור לאזור אחד "תמונות ודפים".';
  var TO_LEFT = "🧩 לשים בצד שמאל";

  var ed = null;

  function list() {
    return Base.$("media");
  }

  function entries() {
    return ed.doc().media;
  }

  function shown() {
    var layout = ed.doc().settings.layout;
    return layout.r === "media" || layout.c === "media" || layout.l === "media";
  }

  function button(attr, sign, label) {
    return (
      '<button type="button" class="ib" ' +
      attr +
      ' title="' +
      label +
      '" aria-label="' +
      label +
      '">' +
      sign +
      "</button>"
    );
  }

  function thumb(m) {
    if (m.pdf) return '<div class="thumb pdf" aria-hidden="true">📄</div>';
    return (
      '<div class="thumb"><img src="/media/' + Core.esc(m.file) + '" alt="" loading="lazy"></div>'
    );
  }

  function entryHtml(m, i) {
    var kind = m.pdf ? "דף (PDF)" : "תמונה";
    return (
      '<div class="md' +
      (m.on ? "" : " off") +
      '" data-i="' +
      i +
      '">' +
      thumb(m) +
      '<div class="mdf"><div class="l1"><input type="text" data-f="name" maxlength="80" aria-label="שם" placeholder="' +
      kind +
      ' · שם לזיהוי (לא חובה)" value="' +
      Core.esc(m.name) +
      '"><input type="number" data-f="secs" min="0" max="600" step="1" placeholder="שניות" title="כמה שניות (ריק = כמו בהגדרות)" aria-label="כמה שניות" value="' +
      (m.secs ? m.secs : "") +
      '">' +
      button("data-up", "▲", "למעלה") +
      button("data-down", "▼", "למטה") +
      button("data-rm", "✕", "מחיקה") +
      '</div><div class="l4"><label class="date">מתאריך <input type="date" data-f="from" value="' +
      m.from +
      '"></label><label class="date">עד תאריך <input type="date" data-f="to" value="' +
      m.to +
      '"></label><label class="check"><input type="checkbox" data-f="on"' +
      (m.on ? " checked" : "") +
      "> מוצג</label></div>" +
      EdSched.schedHtml(m) +
      "</div></div>"
    );
  }

  function setValue(el, value) {
    if (el && el !== document.activeElement && el.value !== value) el.value = value;
  }

  function put(el, m) {
    setValue(el.querySelector('[data-f="name"]'), m.name);
    setValue(el.querySelector('[data-f="secs"]'), m.secs ? String(m.secs) : "");
    setValue(el.querySelector('[data-f="from"]'), m.from);
    setValue(el.querySelector('[data-f="to"]'), m.to);
    el.querySelector('[data-f="on"]').checked = m.on;
    el.classList.toggle("off", !m.on);
    EdSched.putDays(el.querySelector(".sched"), m.days);
    EdTime.put(el.querySelector('[data-f="t1"]'), m.t1);
    EdTime.put(el.querySelector('[data-f="t2"]'), m.t2);
  }

  function shapeOf(items) {
    return items
      .map(function (m) {
        return m.id + "/" + m.file;
      })
      .join("\n");
  }

  function drawMedia() {
    var el = list();
    var items = entries();
    Base.$("mWarn").hidden = !(items.length && !shown());
    var shape = shapeOf(items);
    var drawn = el.querySelectorAll(".md");
    if (el.getAttribute("data-shape") === shape && drawn.length === items.length && items.length) {
      Array.prototype.forEach.call(drawn, function (row, i) {
        put(row, items[i]);
      });
      return;
    }
    var focus = EdFocus.of(el, ".md");
    el.setAttribute("data-shape", shape);
    el.innerHTML = items.length
      ? items.map(entryHtml).join("")
      : '<p class="hint empty">' + EMPTY + "</p>";
    EdFocus.back(el, ".md", focus);
  }

  function value(el, f) {
    return el.querySelector('[data-f="' + f + '"]').value;
  }

  // Reads an edited entry back into the board, keeping its id and file.
  function readMedia(el) {
    var i = Number(el.getAttribute("data-i"));
    var old = entries()[i];
    var sched = EdSched.readSched(el.querySelector(".sched"));
    var m = Core.media({
      id: old.id,
      file: old.file,
      name: value(el, "name"),
      secs: value(el, "secs"),
      on: el.querySelector('[data-f="on"]').checked,
      from: value(el, "from"),
      to: value(el, "to"),
      days: sched.days,
      t1: sched.t1,
      t2: sched.t2
    });
    entries()[i] = m;
    el.classList.toggle("off", !m.on);
    ed.save();
  }

  function onEdit(event) {
    var el = event.target.closest(".md");
    if (el) readMedia(el);
  }

  function move(i, by) {
    var items = entries();
    var j = i + by;
    if (j < 0 || j >= items.length) return;
    var m = items[i];
    items[i] = items[j];
    items[j] = m;
    ed.save();
    drawMedia();
    EdFocus.back(list(), ".md", { i: j, sel: by < 0 ? "[data-up]" : "[data-down]" });
  }

  // Whether anything on the board still names `file`.
  function inUse(file) {
    var doc = ed.doc();
    return (
      doc.settings.logo === file ||
      doc.media.some(function (m) {
        return m.file === file;
      })
    );
  }

  // Removes the entry with `id`, stores the board, and only then deletes
  // the file that nothing names any more.
  function removeEntry(id) {
    var items = entries();
    var at = items.findIndex(function (m) {
      return m.id === id;
    });
    if (at < 0) return;
    var file = items.splice(at, 1)[0].file;
    drawMedia();
    ed.save(true).then(function () {
      if (!inUse(file)) Base.api("/api/mediadel", { file: file }).catch(Base.noop);
    }, Base.noop);
  }

  function askRemove(i) {
    var m = entries()[i];
    Base.ask(
      "למחוק את " + (m.pdf ? "הדף" : "התמונה") + "?",
      "הקובץ יימחק מהתוכנה ולא יופיע יותר על המסך.",
      "מחיקה",
      function () {
        removeEntry(m.id);
      }
    );
  }

  function onClick(event) {
    var el = event.target.closest(".md");
    var btn = event.target.closest("button");
    if (!el || !btn) return;
    var i = Number(el.getAttribute("data-i"));
    if (btn.hasAttribute("data-rm")) askRemove(i);
    else if (btn.hasAttribute("data-up")) move(i, -1);
    else if (btn.hasAttribute("data-down")) move(i, 1);
  }

  function addClicked() {
    if (entries().length >= LIMIT) {
      Base.toast(FULL, null, true);
      return;
    }
    var input = Base.$("mFile");
    input.value = "";
    input.click();
  }

  function baseName(name) {
    var dot = name.lastIndexOf(".");
    return Core.str(dot > 0 ? name.slice(0, dot) : name, 80);
  }

  // Stores the files one after another; the first failure ends the chain.
  function storeAll(files) {
    var added = 0;
    return files
      .reduce(function (chain, file) {
        return chain.then(function () {
          return EdUpload.upload(file).then(function (reply) {
            entries().push(Core.media({ file: reply.file, name: baseName(file.name) }));
            added++;
          });
        });
      }, Promise.resolve())
      .then(
        function () {
          return { added: added, error: null };
        },
        function (error) {
          return { added: added, error: error };
        }
      );
  }

  function putLeft() {
    var settings = ed.doc().settings;
    settings.layout = Core.layoutOf({ r: settings.layout.r, c: settings.layout.c, l: "media" });
    ed.save(true).catch(Base.noop);
    ed.all();
  }

  // "קובץ אחד" or "2 קבצים", and the verb "נוסף" or "נוספו" to agree.
  function fileCount(n) {
    return n === 1 ? "קובץ אחד" : n + " קבצים";
  }

  function addedWord(n) {
    return n === 1 ? "נוסף" : "נוספו";
  }

  // What the user is told after a batch: a failure or files left out at the
  // limit come first, so that "נוסף" never hides them.
  function report(outcome, dropped) {
    var n = outcome.added;
    if (outcome.error) {
      var before = n ? " (" + fileCount(n) + " שלפניו " + addedWord(n) + ".)" : "";
      Base.toast(outcome.error.message + before, null, true);
    } else if (dropped) {
      var told = [
        addedWord(n) + " " + fileCount(n) + ".",
        FULL,
        fileCount(dropped) + " לא " + addedWord(dropped) + "."
      ];
      Base.toast(told.join(" "), null, true);
    } else if (n && !shown()) {
      Base.toast(ADDED_HIDDEN, [{ label: TO_LEFT, run: putLeft }]);
    } else if (n) {
      Base.toast(ADDED);
    }
  }

  function onFiles() {
    var chosen = Array.prototype.slice.call(Base.$("mFile").files);
    var room = Math.max(0, LIMIT - entries().length);
    var files = chosen.slice(0, room);
    if (!files.length) return;
    Base.busy("מוסיפים " + files.length + (files.length > 1 ? " קבצים" : " קובץ") + "...");
    storeAll(files).then(function (outcome) {
      Base.busy("");
      ed.save();
      ed.all();
      report(outcome, chosen.length - files.length);
    });
  }

  function start(editor) {
    ed = editor;
    var el = list();
    el.addEventListener("input", onEdit);
    el.addEventListener("change", onEdit);
    el.addEventListener("click", onClick);
    Base.$("addMedia").addEventListener("click", addClicked);
    Base.$("mFile").addEventListener("change", onFiles);
    Base.$("mLayout").addEventListener("click", editor.openSettings);
  }

  return { start: start, draw: drawMedia };
})();
