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

  // Replaces the board after the question. The board as it was is stored
  // first, so that today's copy holds it, and the toast can bring it back.
  function restore(data, what) {
    if (!isBackup(data)) {
      Base.toast(NOT_BACKUP, null, true);
      return;
    }
    var doc = Core.normalize(data);
    Base.ask(
      "לשחזר " + what + "?",
      "ההגדרות, התפילות וההודעות של " +
        '"' +
        doc.settings.shul +
        '"' +
        " יחליפו את מה שיש עכשיו (הוא נשמר בגיבוי של היום).",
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
