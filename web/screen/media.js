// The screen's pictures-and-pages zone: the live entries drawn, the one
// shown, and its own timer (the entry's seconds, else the settings' ones).
// A PDF page is shown by the browser's PDF viewer, which is heavy, so only
// the entry shown and the one after it hold a viewer; the others get theirs
// when their turn comes. A file missing from the store shows nothing.
var ScreenMedia = (function () {
  "use strict";
  var PDF_VIEW = "#toolbar=0&navpanes=0&scrollbar=0&view=Fit";
  var FADE_MS = 900;
  var EMPTY =
    '<div class="s-none"><div class="s-none-sign">🖼️</div><div>אין תמונות להצגה עכשיו</div></div>';
  var entries = [];
  var key = null;
  var index = 0;
  var timer = 0;
  var dropTimer = 0;
  var fallbackSecs = 10;
  var paused = false;

  function zone() {
    return document.getElementById("sMed");
  }

  function keyOf(list) {
    return list
      .map(function (entry) {
        return entry.file + ":" + entry.secs;
      })
      .join("|");
  }

  // A picture is drawn with its file; a PDF page gets its viewer later.
  function entryHTML(entry, i) {
    if (entry.pdf) return '<div class="s-pic s-pdf" data-i="' + i + '"></div>';
    return (
      '<div class="s-pic" data-i="' +
      i +
      '"><img src="/media/' +
      Core.esc(entry.file) +
      '" alt="' +
      Core.esc(entry.name) +
      '"></div>'
    );
  }

  // A picture whose file cannot be loaded is hidden, rather than showing the
  // browser's sign of a broken picture.
  function onMissing(event) {
    if (event.target.tagName === "IMG") event.target.hidden = true;
  }

  // Whether the entry at i is the one shown or the one after it.
  function near(i) {
    return i === index || i === (index + 1) % entries.length;
  }

  // Asks whether the page's file is there before its viewer is made: the
  // viewer of a missing file would show the service's error text.
  function loadViewer(pic, entry) {
    if (pic.hasAttribute("data-viewer")) return;
    pic.setAttribute("data-viewer", "asked");
    var src = "/media/" + entry.file;
    fetch(src, { method: "HEAD", cache: "no-store" }).then(function (reply) {
      if (!reply.ok || pic.getAttribute("data-viewer") !== "asked") return;
      pic.setAttribute("data-viewer", "on");
      pic.innerHTML =
        '<iframe src="' +
        Core.esc(src) +
        PDF_VIEW +
        '" title="' +
        Core.esc(entry.name) +
        '" tabindex="-1"></iframe>';
    }, Base.noop);
  }

  function dropViewer(pic) {
    pic.removeAttribute("data-viewer");
    pic.innerHTML = "";
  }

  // Calls `action` with each PDF entry's element and entry.
  function eachPage(action) {
    var pages = zone().querySelectorAll(".s-pdf");
    for (var i = 0; i < pages.length; i++) {
      var at = Number(pages[i].getAttribute("data-i"));
      action(pages[i], entries[at], at);
    }
  }

  function loadNear() {
    eachPage(function (pic, entry, at) {
      if (near(at)) loadViewer(pic, entry);
    });
  }

  function dropFar() {
    eachPage(function (pic, entry, at) {
      if (!near(at)) dropViewer(pic);
    });
  }

  // Marks the entry shown; cross-fades (as the announcements do) unless the
  // entries were just drawn.
  function show(instant) {
    var shown = zone().querySelectorAll(".s-pic");
    for (var i = 0; i < shown.length; i++) ScreenFade.fade(shown[i], i === index, FADE_MS, instant);
    loadNear();
  }

  // The entry shown before keeps its viewer until it has faded out.
  function step() {
    index = (index + 1) % entries.length;
    ScreenFade.settle();
    show(false);
    clearTimeout(dropTimer);
    dropTimer = setTimeout(dropFar, FADE_MS);
    schedule();
  }

  // With two or more entries, the current one stays for its own seconds.
  function schedule() {
    clearTimeout(timer);
    if (paused || entries.length < 2) return;
    var secs = entries[index].secs || fallbackSecs;
    timer = setTimeout(step, secs * 1000);
  }

  // Draws the live entries unless they (file and seconds) equal those shown
  // and the zone is drawn; drawing anew keeps the index modulo the new count
  // and restarts the current entry's timer.
  function draw(list, mediaSecs) {
    fallbackSecs = mediaSecs;
    var content = keyOf(list);
    if (content === key && zone().firstChild) return;
    key = content;
    entries = list;
    index = entries.length ? index % entries.length : 0;
    zone().innerHTML = entries.length ? entries.map(entryHTML).join("") : EMPTY;
    show(true);
    schedule();
  }

  // Stops the rotation, the entry shown staying, or sets it going again with
  // the entry shown given its whole time.
  function pause(on) {
    paused = on;
    schedule();
  }

  // Error events do not bubble: the zone catches its pictures' on the way down.
  zone().addEventListener("error", onMissing, true);

  return { draw: draw, pause: pause };
})();
