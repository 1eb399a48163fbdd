// The screen's announcements zone: the items drawn, the one shown, the dots,
// and the rotation. Items are drawn anew only when their content changes, so
// a redraw never interrupts the rotation or a cross-fade.
var ScreenSlides = (function () {
  "use strict";
  var PARTS = ["sign", "kind", "title", "text", "sub"];
  // The separator of the Shabbat item's times; an item marked `nb` breaks
  // its text only there.
  var GAP = "   ·   ";
  var FADE_MS = 1000;
  var DOT_MS = 400;
  var items = [];
  var key = null;
  var index = 0;
  var timer = 0;
  var secondsOf = function () { return 12; };

  function zone() {
    return document.getElementById("sMid");
  }

  // The content of a list of items, every part compared.
  function keyOf(list) {
    return JSON.stringify(list.map(function (it) {
      return PARTS.map(function (p) { return it[p] || ""; });
    }));
  }

  function textHTML(it) {
    if (!it.nb) return Core.esc(it.text);
    return it.text.split(GAP).map(function (p) { return '<span class="s-nb">' + Core.esc(p) + "</span>"; }).join(GAP);
  }

  function itemHTML(it, i) {
    var h = '<div class="s-item" data-i="' + i + '">';
    if (it.sign) h += '<div class="s-sign">' + Core.esc(it.sign) + "</div>";
    if (it.kind) h += '<div class="s-kind">' + Core.esc(it.kind) + "</div>";
    if (it.title) h += '<h2 class="s-title">' + Core.esc(it.title) + "</h2>";
    if (it.text) h += '<p class="s-text">' + textHTML(it) + "</p>";
    if (it.sub) h += '<div class="s-sub">' + Core.esc(it.sub) + "</div>";
    return h + "</div>";
  }

  function dotsHTML() {
    if (items.length < 2) return "";
    return '<div class="s-dots">' + items.map(function () { return "<i></i>"; }).join("") + "</div>";
  }

  // Marks the current item and its dot; cross-fades unless the items were
  // just drawn.
  function show(instant) {
    var z = zone();
    var shown = z.querySelectorAll(".s-item");
    var dots = z.querySelectorAll(".s-dots i");
    for (var i = 0; i < shown.length; i++) ScreenFade.fade(shown[i], i === index, FADE_MS, instant);
    for (var j = 0; j < dots.length; j++) ScreenFade.fade(dots[j], j === index, DOT_MS, instant, "::after");
  }

  // Draws the items unless they equal those drawn last; the index shown
  // stays, taken modulo the new number of items.
  function draw(list) {
    var k = keyOf(list);
    if (k === key) return;
    key = k;
    items = list;
    index = items.length ? index % items.length : 0;
    zone().innerHTML = items.map(itemHTML).join("") + dotsHTML();
    show(true);
    refit();
  }

  // Shrinks the items that would not fit the zone (after a resize too).
  function refit() {
    Array.prototype.forEach.call(zone().querySelectorAll(".s-item"), ScreenFit.fit);
  }

  function step() {
    if (items.length) index = (index + 1) % items.length;
    ScreenFade.settle();
    show();
    schedule();
  }

  // The next step, after the settings' seconds at the time of scheduling.
  function schedule() {
    clearTimeout(timer);
    timer = setTimeout(step, secondsOf() * 1000);
  }

  // Starts the rotation; `seconds` gives the settings' current `secs`.
  function start(seconds) {
    secondsOf = seconds;
    schedule();
  }

  return { draw: draw, start: start, refit: refit };
})();
