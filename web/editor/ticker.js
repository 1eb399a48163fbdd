// The running line's text, copied into the board as typed.
var EdTicker = (function () {
  "use strict";
  var ed = null;

  function field() {
    return Base.$("tTicker");
  }

  // A redraw leaves a field that already shows the text alone, so the
  // caret stays where the user put it.
  function draw() {
    var el = field();
    var text = ed.doc().settings.ticker;
    if (el.value !== text) el.value = text;
  }

  function start(editor) {
    ed = editor;
    field().addEventListener("input", function () {
      ed.doc().settings.ticker = Core.str(field().value, 600);
      ed.save();
    });
  }

  return { start: start, draw: draw };
})();
