// The cross-fades of the screen's announcements and pictures. The
// browser's compositor runs each fade, which then holds its end value until
// settle() removes it in a frame the page draws anyway: a fade that simply
// ended would wake the page's own thread for a few frames of its own.
var ScreenFade = (function () {
  "use strict";
  // A cross-fade holds its end value for this long, far beyond any rotation
  // step.
  var HOLD_MS = 1e9;
  var still = window.matchMedia("(prefers-reduced-motion: reduce)");
  // The fades started and not yet settled: { run, ms }.
  var held = [];

  function isOf(hold, el, part) {
    return hold.run.effect.target === el && hold.run.effect.pseudoElement === (part || null);
  }

  // The opacity el (or its part) shows now: read from the page only in the
  // middle of a fade, as reading it makes the browser work out the styles.
  function shownOpacity(el, part) {
    var fading = held.some(function (hold) {
      return isOf(hold, el, part) && hold.run.currentTime < hold.ms;
    });
    if (fading) return getComputedStyle(el, part).opacity;
    return el.classList.contains("on") ? 1 : 0;
  }

  // Turns the class "on" of el on or off; unless `instant`, the opacity of
  // el (or of its `part`, a pseudo-element) moves to the new value over ms.
  // A new fade of the element replaces its old one, starting from the value
  // shown.
  function fade(el, on, ms, instant, part) {
    if (el.classList.contains("on") === on) return;
    var from = instant ? 0 : shownOpacity(el, part);
    el.classList.toggle("on", on);
    held = held.filter(function (hold) {
      if (!isOf(hold, el, part)) return true;
      hold.run.cancel();
      return false;
    });
    if (instant || still.matches) return;
    var to = on ? 1 : 0;
    var run = el.animate(
      [{ opacity: from, easing: "ease" }, { opacity: to, offset: ms / HOLD_MS }, { opacity: to }],
      { duration: HOLD_MS, pseudoElement: part }
    );
    run.startTime = document.timeline.currentTime;
    held.push({ run: run, ms: ms });
  }

  // Removes the fades that are over; the class then shows the same value.
  // Called when the page changes anyway (the clock, a step), as a running
  // animation costs the page's thread some work in every frame.
  function settle() {
    held = held.filter(function (hold) {
      if (hold.run.currentTime < hold.ms) return true;
      hold.run.cancel();
      return false;
    });
  }

  return { fade: fade, settle: settle };
})();
