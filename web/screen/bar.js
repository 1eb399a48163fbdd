// The screen window's top bar (full screen and close) and its keys: shown
// with the mouse pointer on any movement, both hidden 3 seconds after the
// last one. Not used in the editor's preview.
var ScreenBar = (function () {
  "use strict";
  var HIDE_MS = 3000;
  // The size a window asks for when it leaves the browser's own full
  // screen, as a share of the screen.
  var WINDOWED = 0.8;
  var $ = Base.$;
  var timer = 0;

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

  // Leaves full screen when in it, else asks for it; a refusal is ignored.
  function toggleFull() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(Base.noop);
    } else {
      var asked = document.documentElement.requestFullscreen();
      if (asked) asked.catch(Base.noop);
    }
  }

  // The browser's own full screen (F11): the window covers the whole screen
  // while no element of the page is in full screen.
  function browserFullScreen() {
    return (
      !document.fullscreenElement &&
      window.innerWidth === screen.width &&
      window.innerHeight === screen.height
    );
  }

  // A page cannot end the browser's own full screen, but a window that
  // takes another size leaves it. The bar shows, with its close button.
  function leaveBrowserFullScreen() {
    var width = Math.round(screen.availWidth * WINDOWED);
    var height = Math.round(screen.availHeight * WINDOWED);
    window.resizeTo(width, height);
    window.moveTo(
      Math.round((screen.availWidth - width) / 2),
      Math.round((screen.availHeight - height) / 2)
    );
    show();
  }

  // Escape leaves full screen, and closes the window when it is not in full
  // screen. In the page's own full screen the browser takes the key itself.
  function onKey(event) {
    if (event.key !== "Escape" || document.fullscreenElement) return;
    if (browserFullScreen()) leaveBrowserFullScreen();
    else window.close();
  }

  function start() {
    $("scrBar").hidden = false;
    $("fsBtn").addEventListener("click", toggleFull);
    $("scrX").addEventListener("click", function () {
      window.close();
    });
    document.addEventListener("mousemove", show);
    document.addEventListener("keydown", onKey);
    show();
  }

  return { start: start };
})();
