// The screen's running line, moved from left to right by a transform on
// every animation frame, so that a Hebrew sentence enters beginning first.
var ScreenTicker = (function () {
  "use strict";
  var text = "";
  var speed = 60;
  var width = 0; // the text's width in pixels; 0 means measure again
  var barWidth = 0;
  var pos = 0;
  var last = 0;

  function bar() {
    return document.getElementById("sTk");
  }

  function line() {
    return document.getElementById("sTkT");
  }

  // The text to run and its speed in pixels per second for a window 900
  // pixels high; an empty text hides the line but keeps its band. A new
  // text starts over from the left.
  function set(t, pixelsPerSecond) {
    speed = pixelsPerSecond;
    if (t === text) return;
    text = t;
    line().textContent = t;
    bar().classList.toggle("s-off", !t);
    width = 0;
  }

  // Measure again (after a resize): the line starts over from the left.
  function remeasure() {
    width = 0;
  }

  function frame(now) {
    requestAnimationFrame(frame);
    // A paused or hidden window must not make the line jump.
    var step = last ? Math.min(now - last, 100) : 16;
    last = now;
    if (!text) return;
    var el = line();
    if (!width) {
      width = el.offsetWidth;
      barWidth = bar().clientWidth;
      pos = -width;
    }
    pos += speed * step / 1000 * (window.innerHeight / 900);
    if (pos > barWidth) pos = -width;
    el.style.transform = "translateX(" + pos.toFixed(1) + "px)";
  }

  function start() {
    requestAnimationFrame(frame);
  }

  return { set: set, remeasure: remeasure, start: start };
})();
