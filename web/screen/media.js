// The screen's pictures-and-pages zone: the live entries drawn, the one
// shown, and its own timer (the entry's seconds, else the settings' ones).
var ScreenMedia = (function () {
  "use strict";
  var PDF_VIEW = "#toolbar=0&navpanes=0&scrollbar=0&view=Fit";
  var FADE_MS = 900;
  var entries = [];
  var key = null;
  var index = 0;
  var timer = 0;
  var fallbackSecs = 10;

  function zone() {
    return document.getElementById("sMed");
  }

  function keyOf(list) {
    return list.map(function (e) { return e.file + ":" + e.secs; }).join("|");
  }

  function entryHTML(e, i) {
    var src = "/media/" + Core.esc(e.file);
    var inner = e.pdf
      ? '<iframe src="' + src + PDF_VIEW + '" title="' + Core.esc(e.name) + '" tabindex="-1"></iframe>'
      : '<img src="' + src + '" alt="' + Core.esc(e.name) + '">';
    return '<div class="s-pic' + (e.pdf ? " s-pdf" : "") + '" data-i="' + i + '">' + inner + "</div>";
  }

  var EMPTY = '<div class="s-none"><div class="s-none-sign">🖼️</div><div>אין תמונות להצגה עכשיו</div></div>';

  // Marks the entry shown; cross-fades (as the announcements do) unless the
  // entries were just drawn.
  function show(instant) {
    var shown = zone().querySelectorAll(".s-pic");
    for (var i = 0; i < shown.length; i++) ScreenFade.fade(shown[i], i === index, FADE_MS, instant);
  }

  function step() {
    index = (index + 1) % entries.length;
    ScreenFade.settle();
    show(false);
    schedule();
  }

  // With two or more entries, the current one stays for its own seconds.
  function schedule() {
    clearTimeout(timer);
    if (entries.length < 2) return;
    var secs = entries[index].secs || fallbackSecs;
    timer = setTimeout(step, secs * 1000);
  }

  // Draws the live entries unless they (file and seconds) equal those shown
  // and the zone is drawn; drawing anew keeps the index modulo the new count
  // and restarts the current entry's timer.
  function draw(list, mediaSecs) {
    fallbackSecs = mediaSecs;
    var k = keyOf(list);
    var z = zone();
    if (k === key && z.firstChild) return;
    key = k;
    entries = list;
    index = entries.length ? index % entries.length : 0;
    z.innerHTML = entries.length ? entries.map(entryHTML).join("") : EMPTY;
    show(true);
    schedule();
  }

  return { draw: draw };
})();
