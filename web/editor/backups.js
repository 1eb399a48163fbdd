// The backups dialog: the service's daily copies, a backup file saved under
// Documents, and restoring the board from a file or a daily copy after a
// question. Pictures and pages are not in a backup, only their entries.
var EdBackups = (function () {
  "use strict";
  var NOT_BACKUP = "הקובץ הזה לא נראה כמו גיבוי של התוכנה.";
  var NONE = "עוד אין גיבויים. הגיבוי הראשון נשמר אחרי השינוי הראשון.";
  var SAVED = 'קובץ הגיבוי נשמר בתיקייה "מסמכים\\__TITLE__".';
  var RESTORED = "הנתונים שוחזרו.";
  var UNDO = "↩ ביטול";
  var REPLACES = " יחליפו את מה שיש עכשיו";
  var KEPT = " (הוא נשמר בגיבוי של היום).";
  var UNDO_ONLY = ' (אפשר להחזיר אותו מיד אחרי השחזור, בלחצן "' + UNDO + '").';

  var ed = null;

  // A day the service names that is a real calendar date.
  function isDay(day) {
    return Core.okDate(day) && Cal.ymd(Cal.parse(day)) === day;
  }

  function rowHtml(day) {
    return (
      '<div class="brow"><span>' +
      Core.esc(Core.DAYS[Cal.wd(day)] + ", " + Core.shortY(day) + " · " + Cal.heb(day, false)) +
      '</span><button type="button" class="btn" data-bk="' +
      Core.esc(day) +
      '">↩ שחזור</button></div>'
    );
  }

  // Asks the service for the copies each time; a failed call leaves the
  // list as it was.
  function drawBackups() {
    return Base.api("/api/backups").then(function (reply) {
      var days = (Array.isArray(reply) ? reply : [])
        .map(function (copy) {
          return copy && typeof copy === "object" ? copy.day : null;
        })
        .filter(isDay);
      Base.$("blist").innerHTML = days.length
        ? days.map(rowHtml).join("")
        : '<p class="hint">' + NONE + "</p>";
    }, Base.noop);
  }

  function openDialog() {
    drawBackups();
    Base.open("backupDlg");
  }

  function saveFile() {
    var name = "גיבוי לוח מודעות " + Core.shortY(Core.today()).replace(/\./g, "-");
    Base.api("/api/backupfile", { name: name, data: ed.doc() }).then(
      function () {
        Base.toast(SAVED);
      },
      function (error) {
        Base.toast(error.message, null, true);
      }
    );
  }

  function isBackup(data) {
    var settings = data && typeof data === "object" ? data.settings : null;
    return settings !== null && typeof settings === "object" && !Array.isArray(settings);
  }

  // Whether today's copy will hold the board as it is now. The day's copy
  // is the day's first store: the store before a restore makes it when
  // there is none yet, and leaves it as it is when there is. False when the
  // copies cannot be read.
  function todayKeeps() {
    var today = Core.today();
    return Base.api("/api/backups")
      .then(function (reply) {
        var copies = Array.isArray(reply) ? reply : [];
        var listed = copies.some(function (copy) {
          return copy && copy.day === today;
        });
        if (!listed) return true;
        return Base.api("/api/backupread", { day: today }).then(function (copy) {
          return JSON.stringify(Core.normalize(copy)) === JSON.stringify(ed.doc());
        });
      })
      .catch(function () {
        return false;
      });
  }

  // Replaces the board after the question, which says truly whether today's
  // copy keeps the board as it is. The board as it was is stored first, so
  // that today's copy holds it when there is none yet, and the toast can
  // bring it back.
  function restore(data, what) {
    if (!isBackup(data)) {
      Base.toast(NOT_BACKUP, null, true);
      return;
    }
    var doc = Core.normalize(data);
    todayKeeps().then(function (kept) {
      ask(doc, what, kept);
    });
  }

  function ask(doc, what, kept) {
    Base.ask(
      "לשחזר " + what + "?",
      "ההגדרות, התפילות וההודעות של " +
        '"' +
        doc.settings.shul +
        '"' +
        REPLACES +
        (kept ? KEPT : UNDO_ONLY),
      "כן, לשחזר",
      function () {
        ed.keep().then(function () {
          var before = ed.doc();
          ed.replace(doc);
          ed.save(true).catch(Base.noop);
          Base.close("backupDlg");
          Base.toast(RESTORED, [
            {
              label: UNDO,
              run: function () {
                ed.replace(before);
                ed.save(true).catch(Base.noop);
              }
            }
          ]);
        }, Base.noop);
      }
    );
  }

  function onFile() {
    var file = Base.$("bFile").files[0];
    if (!file) return;
    file.text().then(
      function (text) {
        var data;
        try {
          data = JSON.parse(text.replace(/^\uFEFF/, ""));
        } catch (error) {
          Base.toast(NOT_BACKUP, null, true);
          return;
        }
        restore(data, "מהקובץ " + file.name);
      },
      function () {
        Base.toast(NOT_BACKUP, null, true);
      }
    );
  }

  function openFile() {
    var input = Base.$("bFile");
    input.value = "";
    input.click();
  }

  function onList(event) {
    var btn = event.target.closest("[data-bk]");
    if (!btn) return;
    var day = btn.getAttribute("data-bk");
    Base.api("/api/backupread", { day: day }).then(
      function (data) {
        restore(data, "את הגיבוי מ-" + Core.shortY(day));
      },
      function (error) {
        Base.toast(error.message, null, true);
      }
    );
  }

  // `editor` gives the board (doc), replace (a new board, drawn), keep (the
  // board as it is, stored) and save.
  function start(editor) {
    ed = editor;
    Base.$("backupBtn").addEventListener("click", openDialog);
    Base.$("bSave").addEventListener("click", saveFile);
    Base.$("bOpen").addEventListener("click", openFile);
    Base.$("bFile").addEventListener("change", onFile);
    Base.$("blist").addEventListener("click", onList);
  }

  return { start: start, restore: restore, draw: drawBackups };
})();
