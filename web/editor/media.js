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
      EdCards.buttons("מחיקה") +
      "</div>" +
      EdSched.whenHtml(m, "מוצג") +
      "</div></div>"
    );
  }

  function put(el, m) {
    EdCards.setValue(el.querySelector('[data-f="name"]'), m.name);
    EdCards.setValue(el.querySelector('[data-f="secs"]'), m.secs ? String(m.secs) : "");
    EdSched.putWhen(el, m);
  }

  function shapeOf(items) {
    return items
      .map(function (m) {
        return m.id + "/" + m.file;
      })
      .join("\n");
  }

  function drawMedia() {
    var items = entries();
    Base.$("mWarn").hidden = !(items.length && !shown());
    EdCards.draw(list(), ".md", items, shapeOf(items), entryHtml, put, EMPTY);
  }

  function value(el, f) {
    return el.querySelector('[data-f="' + f + '"]').value;
  }

  // Reads an edited entry back into the board, keeping its id and file.
  function readMedia(el) {
    var i = Number(el.getAttribute("data-i"));
    var old = entries()[i];
    var raw = EdSched.readWhen(el);
    raw.id = old.id;
    raw.file = old.file;
    raw.name = value(el, "name");
    raw.secs = value(el, "secs");
    var m = Core.media(raw);
    entries()[i] = m;
    el.classList.toggle("off", !m.on);
    ed.save();
  }

  function onEdit(event) {
    var el = event.target.closest(".md");
    if (el) readMedia(el);
  }

  function move(i, by) {
    var j = EdCards.swap(entries(), i, by);
    if (j < 0) return;
    ed.save();
    drawMedia();
    EdCards.follow(list(), ".md", j, by);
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
    var left = dropped ? [FULL, fileCount(dropped) + " לא " + addedWord(dropped) + "."] : [];
    if (outcome.error) {
      var before = n ? " (" + fileCount(n) + " שלפניו " + addedWord(n) + ".)" : "";
      Base.toast([outcome.error.message + before].concat(left).join(" "), null, true);
    } else if (dropped) {
      Base.toast([addedWord(n) + " " + fileCount(n) + "."].concat(left).join(" "), null, true);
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
    el.addEventListener(
      "click",
      EdCards.onClick(".md", {
        rm: askRemove,
        up: function (i) {
          move(i, -1);
        },
        down: function (i) {
          move(i, 1);
        }
      })
    );
    Base.$("addMedia").addEventListener("click", addClicked);
    Base.$("mFile").addEventListener("change", onFiles);
    Base.$("mLayout").addEventListener("click", editor.openSettings);
  }

  return { start: start, draw: drawMedia };
})();
