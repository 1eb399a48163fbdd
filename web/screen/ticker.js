// The screen's running line, moved from left to right so that a Hebrew
// sentence enters beginning first. The motion is a transform animation that
// the browser's compositor runs: from just outside the left edge to the bar's
// right edge, then again from the left, at the settings' speed. The page's
// own thread only measures the text when it changes or the window is
// resized, so an old PC spends its time on nothing else all day.
var ScreenTicker = (function () {
  "use strict";
  var text = "";
  var speed = 60;
  var run = null;
  var measured = false;
  var started = false;
  var paused = false;
  var held = false;

  function bar() {
    return document.getElementById("sTk");
  }

  function line() {
    return document.getElementById("sTkT");
  }

  function stop() {
    if (run) run.cancel();
    run = null;
  }

  // Measures the text and starts it over from just outside the left edge.
  // The speed is in pixels per second for a window 900 pixels high. In a
  // window of no size (a hidden preview frame) there is no way to go and no
  // speed: the line waits for the resize that gives it some. While paused
  // (the board's quiet) it stands still.
  function restart() {
    stop();
    measured = true;
    if (!text || !started || paused) return;
    var width = line().offsetWidth;
    var barWidth = bar().clientWidth;
    var pxPerSecond = speed * (window.innerHeight / 900);
    var ms = ((barWidth + width) / pxPerSecond) * 1000;
    if (!(ms > 0 && isFinite(ms))) return;
    run = line().animate(
      [
        { transform: "translateX(" + -width + "px)" },
        { transform: "translateX(" + barWidth + "px)" }
      ],
      { duration: ms, iterations: Infinity, easing: "linear" }
    );
    if (held) run.pause();
  }

  // The text to run and its speed; an empty text hides the line but keeps
  // its band. A new text, or a new speed, starts over from the left.
  function set(newText, pixelsPerSecond) {
    if (newText === text && pixelsPerSecond === speed && measured) return;
    speed = pixelsPerSecond;
    if (newText !== text) line().textContent = newText;
    text = newText;
    bar().classList.toggle("s-off", !newText);
    restart();
  }

  // Measure again (after a resize): the line starts over from the left.
  function remeasure() {
    measured = false;
    restart();
  }

  function start() {
    started = true;
    restart();
  }

  // Stops the line, or starts it over from the left.
  function pause(on) {
    paused = on;
    restart();
  }

  // Holds the line still where it is, or lets it go on from there.
  function hold(on) {
    held = on;
    if (!run) return;
    if (on) run.pause();
    else run.play();
  }

  return { set: set, remeasure: remeasure, start: start, pause: pause, hold: hold };
})();
