// The screen window's top bar (full screen and close) and its keys: shown
// with the mouse pointer on any movement, both hidden 3 seconds after the
// last one. Not used in the editor's preview.
var ScreenBar = (function () {
  "use strict";
  var HIDE_MS = 3000;
  var timer = 0;

  function $(id) {
    return document.getElementById(id);
  }

  function hide() {
    $("scrBar").classList.remove("s-on");
    $("screen").classList.add("s-nomouse");
  }

  function show() {
    $("scrBar").classList.add("s-on");
    $("screen").classList.remove("s-nomouse");
    clearTimeout(timer);
    timer = setTimeout(hide, HIDE_MS);
  }

  function noop() {}

  // Leaves full screen when in it, else asks for it; a refusal is ignored.
  function toggleFull() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(noop);
    } else {
      var p = document.documentElement.requestFullscreen();
      if (p) p.catch(noop);
    }
  }

  // In full screen the browser itself takes Escape to leave it.
  function onKey(e) {
    if (e.key === "Escape" && !document.fullscreenElement) window.close();
  }

  function start() {
    $("scrBar").hidden = false;
    $("fsBtn").addEventListener("click", toggleFull);
    $("scrX").addEventListener("click", function () { window.close(); });
    document.addEventListener("mousemove", show);
    document.addEventListener("keydown", onKey);
    show();
  }

  return { start: start };
})();
