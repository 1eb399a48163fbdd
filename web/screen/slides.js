// The screen's announcements zone: the items drawn, the one shown, the dots,
// and the rotation. Items are drawn anew only when their content changes, so
// a redraw never interrupts the rotation or a cross-fade; when the number of
// items stays, only the items that changed are drawn anew (an edit of one
// announcement of sixty in the editor's preview lays out and fits one). An
// item's text and small line are each a text, or a list of parts (the
// Shabbat item's times, the special Shabbatot) that ScreenParts sets out.
var ScreenSlides = (function () {
  "use strict";
  var FADE_MS = 1000;
  var DOT_MS = 400;
  var items = [];
  // The markup of each item drawn, in order.
  var drawn = null;
  var index = 0;
  var timer = 0;
  var started = false;
  var paused = false;
  var secondsOf = function () {
    return 12;
  };

  function zone() {
    return document.getElementById("sMid");
  }

  // Whether a text, or a list of parts, has anything to show.
  function filled(value) {
    return Array.isArray(value) ? value.length > 0 : Boolean(value);
  }

  function itemHTML(item, i) {
    var html = '<div class="s-item" data-i="' + i + '">';
    if (item.sign) html += '<div class="s-sign">' + Core.esc(item.sign) + "</div>";
    if (item.kind) html += '<div class="s-kind">' + Core.esc(item.kind) + "</div>";
    if (item.title) html += '<h2 class="s-title">' + Core.esc(item.title) + "</h2>";
    if (filled(item.text)) {
      var text = Array.isArray(item.text) ? ScreenParts.spread(item.text) : Core.esc(item.text);
      html += '<p class="s-text">' + text + "</p>";
    }
    if (filled(item.sub)) {
      var sub = Array.isArray(item.sub) ? ScreenParts.line(item.sub) : Core.esc(item.sub);
      html += '<div class="s-sub">' + sub + "</div>";
    }
    return html + "</div>";
  }

  function dotsHTML() {
    if (items.length < 2) return "";
    return (
      '<div class="s-dots">' +
      items
        .map(function () {
          return "<i></i>";
        })
        .join("") +
      "</div>"
    );
  }

  // Marks the current item and its dot; cross-fades unless the items were
  // just drawn.
  function show(instant) {
    var shown = zone().querySelectorAll(".s-item");
    var dots = zone().querySelectorAll(".s-dots i");
    for (var i = 0; i < shown.length; i++) ScreenFade.fade(shown[i], i === index, FADE_MS, instant);
    for (var j = 0; j < dots.length; j++)
      ScreenFade.fade(dots[j], j === index, DOT_MS, instant, "::after");
  }

  // Puts the markup of the items that differ from `drawn` in place of theirs.
  function redrawChanged(html) {
    var shown = zone().querySelectorAll(".s-item");
    var box = document.createElement("template");
    html.forEach(function (markup, i) {
      if (markup === drawn[i]) return;
      box.innerHTML = markup;
      zone().replaceChild(box.content.firstElementChild, shown[i]);
    });
  }

  // Draws the items unless they equal those drawn last; the index shown
  // stays, taken modulo the new number of items.
  function draw(list) {
    var html = list.map(itemHTML);
    if (drawn && html.join("") === drawn.join("")) return;
    var sameCount = drawn !== null && html.length === drawn.length;
    items = list;
    index = items.length ? index % items.length : 0;
    if (sameCount) redrawChanged(html);
    else zone().innerHTML = html.join("") + dotsHTML();
    drawn = html;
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
    if (!paused) timer = setTimeout(step, secondsOf() * 1000);
  }

  // Starts the rotation; `seconds` gives the settings' current `secs`.
  function start(seconds) {
    secondsOf = seconds;
    started = true;
    schedule();
  }

  // Stops the rotation, the item shown staying, or sets it going again with
  // the item shown given its whole time.
  function pause(on) {
    paused = on;
    clearTimeout(timer);
    if (!on && started) schedule();
  }

  return { draw: draw, start: start, refit: refit, pause: pause };
})();
