// Lines of the screen made of parts: the reading and the notes of the day,
// the times of the Shabbat item, the special Shabbatot. The parts stay a
// list up to here, each is written in a span of its own, and the separator
// between them is written by this object alone, so that nothing ever splits
// a joined text again at its separators.
var ScreenParts = (function () {
  "use strict";
  // Between the parts of a line of names.
  var SEP = " · ";
  // Between the times of the Shabbat item, which are set far apart.
  var GAP = "   ·   ";

  function html(parts, separator, attributes) {
    return parts
      .map(function (part) {
        return "<span" + attributes + ">" + Core.esc(part) + "</span>";
      })
      .join(separator);
  }

  // Parts separated by a middle dot; a line may break inside a part.
  function line(parts) {
    return html(parts, SEP, "");
  }

  // Parts set far apart, a line breaking only between them.
  function spread(parts) {
    return html(parts, GAP, ' class="s-nb"');
  }

  return { line: line, spread: spread };
})();
