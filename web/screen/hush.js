// The screen's quiet hours. At night (the settings' `night`) the board dims
// under a dark layer, the clock still readable. During the quiet after each
// prayer (the settings' `quiet` minutes) nothing moves: the announcements,
// the pictures and the running line stop, and the board shows the header
// and the prayers zone alone, its list shown even where the everyday board
// hides it, as the quiet comes from its times. Both are worked out at each
// redraw, that is within a second of every new minute; leaving them gives
// the everyday board back as it was.
var ScreenHush = (function () {
  "use strict";
  var QUIET_LAYOUT = { r: "none", c: "pray", l: "none" };
  var quiet = false;

  function board() {
    return document.getElementById("screen");
  }

  // The settings the quiet board is drawn with: the prayers zone alone.
  function quietSettings(settings) {
    var out = {};
    Object.keys(settings).forEach(function (key) {
      out[key] = settings[key];
    });
    out.layout = QUIET_LAYOUT;
    out.showPray = true;
    return out;
  }

  function setQuiet(on) {
    if (on === quiet) return;
    quiet = on;
    board().classList.toggle("s-quiet", on);
    ScreenSlides.pause(on);
    ScreenMedia.pause(on);
    ScreenTicker.pause(on);
  }

  // The quiet of a prayer late on the day before reaches into today only
  // while today's minute is below the quiet's length.
  function quietNow(doc, day, now) {
    var settings = doc.settings;
    var before = now.min < settings.quiet ? Core.day(doc, Cal.addDays(now.date, -1)) : null;
    return Core.quietAt(day, settings, now.min, before);
  }

  // Sets the night and the quiet for `now` (the place's date and minute)
  // and gives the settings the board is to be drawn with.
  function apply(doc, day, now) {
    board().classList.toggle("s-night", Core.nightAt(doc.settings, now.date, now.min));
    setQuiet(quietNow(doc, day, now));
    return quiet ? quietSettings(doc.settings) : doc.settings;
  }

  return { apply: apply };
})();
