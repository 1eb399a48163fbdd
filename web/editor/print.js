// The weekly sheet's dialog: this week's or next week's page printed in a
// print window, saved as a PDF file or as a Word file under Documents. The
// sheet is made from the board in memory, so that unsaved edits are on it
// too; the PDF and the print window build it with the print page's
// Core.kitParts, the Word file from Core.weekDoc.
var EdPrint = (function () {
  "use strict";
  var PRINTING = 'נפתח חלון ההדפסה. בוחרים בו מדפסת ולוחצים "הדפסה".';
  var NO_PRINT = "חלון ההדפסה לא נפתח: ";
  var PDF_SAVED = "הדף נשמר כקובץ PDF: ";
  var DOCX_SAVED = "הדף נשמר כקובץ Word: ";
  var SAVING_PDF = "שומרים את הדף כקובץ PDF...";
  var SAVING_DOCX = "שומרים את הדף כקובץ Word...";
  var NAME = "דף השבוע";
  // The logo's height in the Word file, in points, and its widest width;
  // the picture is kept at no more than four pixels a point.
  var LOGO_H = 56;
  var LOGO_W_MAX = 160;
  var LOGO_PX = 4 * LOGO_H;

  var ed = null;

  // The two weeks offered: the one of the editor's day and the next.
  function weeks() {
    var today = Core.today();
    return [
      { label: "השבוע", date: today },
      { label: "השבוע הבא", date: Cal.addDays(today, 7) }
    ];
  }

  function readingOf(week) {
    if (!week.parasha) return "";
    return week.fest ? week.parasha : "פרשת " + week.parasha;
  }

  function optionText(choice) {
    var week = Core.week(ed.doc(), choice.date);
    var reading = readingOf(week);
    var span = Core.short(week.days[0].date) + "–" + Core.short(week.shabbat);
    return choice.label + " (" + [reading, span].filter(Boolean).join(", ") + ")";
  }

  function drawWeeks() {
    Base.$("wWeek").innerHTML = weeks()
      .map(function (choice) {
        return (
          '<option value="' +
          Core.esc(choice.date) +
          '">' +
          Core.esc(optionText(choice)) +
          "</option>"
        );
      })
      .join("");
  }

  function openDialog() {
    drawWeeks();
    Base.open("weekDlg");
  }

  function chosenDate() {
    var date = Base.$("wWeek").value;
    return Core.okDate(date) ? date : Core.today();
  }

  // The print data of the chosen week: the board as it is now and the date.
  function job() {
    return { data: { doc: ed.doc(), date: chosenDate() }, parts: ["week"] };
  }

  // The file name: the sheet, the reading and the date of the Shabbat.
  function fileName() {
    var week = Core.week(ed.doc(), chosenDate());
    return [NAME, readingOf(week), Core.shortY(week.shabbat).replace(/\./g, "-")]
      .filter(Boolean)
      .join(" ");
  }

  function failed(error) {
    Base.toast(error.message, null, true);
  }

  function print() {
    var body = job();
    Base.close("weekDlg");
    Base.api("/api/print", body).then(
      function () {
        Base.toast(PRINTING);
      },
      function (error) {
        Base.toast(NO_PRINT + error.message, null, true);
      }
    );
  }

  // Runs an export behind the busy layer; the toast names the saved file.
  function save(path, body, busyText, savedText) {
    Base.close("weekDlg");
    Base.busy(busyText);
    return Base.api(path, body)
      .then(function (reply) {
        Base.toast(savedText + (reply && typeof reply.path === "string" ? reply.path : ""));
      }, failed)
      .then(function () {
        Base.busy("");
      });
  }

  function savePDF() {
    var body = job();
    body.name = fileName();
    save("/api/pdf", body, SAVING_PDF, PDF_SAVED);
  }

  // The board's logo as a PNG picture run for the Word file, or null when
  // there is none or it cannot be read (the file is made without it).
  function logoRun(file) {
    if (!file) return Promise.resolve(null);
    return new Promise(function (resolve) {
      var img = new Image();
      img.onload = function () {
        var ratio = img.naturalWidth / img.naturalHeight;
        var w = Math.max(1, Math.min(LOGO_W_MAX, Math.round(LOGO_H * ratio)));
        var canvas = document.createElement("canvas");
        canvas.height = Math.min(img.naturalHeight, LOGO_PX);
        canvas.width = Math.max(1, Math.round(canvas.height * ratio));
        canvas.getContext("2d").drawImage(img, 0, 0, canvas.width, canvas.height);
        resolve({
          img: canvas.toDataURL("image/png"),
          w: w,
          h: Math.max(1, Math.round(w / ratio))
        });
      };
      img.onerror = function () {
        resolve(null);
      };
      img.src = "/media/" + file;
    });
  }

  function saveDocx() {
    var doc = ed.doc();
    var date = chosenDate();
    var name = fileName();
    Base.close("weekDlg");
    Base.busy(SAVING_DOCX);
    logoRun(doc.settings.logo).then(function (logo) {
      save(
        "/api/docx",
        { name: name, doc: Core.weekDoc(doc, date, logo) },
        SAVING_DOCX,
        DOCX_SAVED
      );
    });
  }

  function start(editor) {
    ed = editor;
    Base.$("weekBtn").addEventListener("click", openDialog);
    Base.$("wPrint").addEventListener("click", print);
    Base.$("wPdf").addEventListener("click", savePDF);
    Base.$("wDocx").addEventListener("click", saveDocx);
  }

  return { start: start };
})();
