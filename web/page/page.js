// The page function: the query chooses the page's mode. "screen=1" shows
// the board (with "preview=1" inside the editor's preview frame); anything
// else is the editor, which starts through the shared window start-up.
(function () {
  "use strict";
  var ABOUT =
    "__TITLE__ הופכת מחשב המחובר למסך או לטלוויזיה ללוח מודעות של בית הכנסת: " +
    "שעון גדול, תאריך עברי ולועזי, פרשת השבוע, זמני התפילות וזמני היום, " +
    "הדלקת נרות וצאת השבת, מודעות, תמונות ושורה רצה.";

  function flag(name) {
    return new RegExp("[?&]" + name + "=1(&|$)").test(location.search);
  }

  if (flag("screen")) {
    Screen.start(flag("preview"));
    return;
  }
  Base.$("aboutBtn").addEventListener("click", function () {
    Base.showAbout(false);
  });
  Base.start(ABOUT).catch(function (e) {
    Base.toast(e.message, null, true);
  });
})();
