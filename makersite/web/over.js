// Portion names for the coming Shabbatot: each Shabbat of the next weeks
// with its Hebrew date, the reading the board computes and a field for a
// name shown in its place; also any later Shabbat that already has one. An
// emptied field removes the name. Names of past Shabbatot stay as they are.
var PhOver = (function () {
  "use strict";
  var WEEKS = 8;

  var page = null;

  function list() {
    return PhUi.$("over");
  }

  // The dates shown: the coming Shabbatot, then later dates that have a name.
  function dates() {
    var first = Cal.shabbatOf(Core.today());
    var out = [];
    for (var i = 0; i < WEEKS; i++) out.push(Cal.addDays(first, 7 * i));
    var last = out[out.length - 1];
    Object.keys(page.doc().over)
      .filter(function (date) {
        return date > last;
      })
      .sort()
      .forEach(function (date) {
        out.push(date);
      });
    return out;
  }

  function itemHtml(date) {
    var name = page.doc().over[date] || "";
    var special = Cal.special(date).join(" · ");
    return (
      '<div class="card ov"><p class="when"><b>שבת ' +
      Core.esc(Core.shortY(date)) +
      "</b> · " +
      Core.esc(Cal.heb(date, false)) +
      '</p><p class="computed">לפי החישוב: ' +
      Core.esc(PhWords.reading(date) || "—") +
      (special ? " · " + Core.esc(special) : "") +
      '</p><input type="text" data-date="' +
      Core.esc(date) +
      '" maxlength="60" placeholder="שם אחר לפרשה (לא חובה)" aria-label="שם הפרשה בשבת ' +
      Core.esc(Core.shortY(date)) +
      '" value="' +
      Core.esc(name) +
      '"></div>'
    );
  }

  function draw() {
    list().innerHTML = dates().map(itemHtml).join("");
  }

  function onInput(event) {
    var date = event.target.getAttribute("data-date");
    if (!date) return;
    var over = page.doc().over;
    var text = Core.str(event.target.value, 60);
    if (text.trim()) over[date] = text;
    else delete over[date];
    page.changed();
  }

  // `owner` gives the board being edited (doc) and hears of every edit
  // (changed).
  function start(owner) {
    page = owner;
    list().addEventListener("input", onInput);
  }

  return { start: start, draw: draw };
})();
