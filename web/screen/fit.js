// Shrinks a part of the board whose content would not fit its box (a long
// list of prayers, a long announcement) through its --k size factor, so that
// nothing is cut off; the sizes inside that part are in em of its size.
var ScreenFit = (function () {
  "use strict";
  var FLOOR = 0.5;
  // Halvings of the range between FLOOR and full size: the factor found is
  // within 0.5 / 2^6, under a hundredth, of the largest that fits.
  var HALVINGS = 6;
  // For each element fitted: its box and content at that time.
  var fitted = new WeakMap();

  function overflows(el) {
    return el.scrollHeight > el.clientHeight + 1;
  }

  function overflowsAt(el, factor) {
    el.style.setProperty("--k", factor.toFixed(3));
    return overflows(el);
  }

  // Full size when it fits; otherwise the largest factor, down to FLOOR,
  // at which it does, found by halving: the content's height does not follow
  // the factor in proportion (a text set smaller takes fewer lines), so no
  // one measurement tells the factor. A hidden element keeps the full size.
  // An element whose box and content are those it was last fitted with keeps
  // its factor, as fitting it again would lay the page out again for the
  // same result.
  function fit(el) {
    var state = el.clientWidth + "x" + el.clientHeight + "|" + el.innerHTML;
    if (fitted.get(el) === state) return;
    fitted.set(el, state);
    el.style.removeProperty("--k");
    if (!el.clientHeight || !overflows(el)) return;
    if (overflowsAt(el, FLOOR)) return;
    var fits = FLOOR;
    var over = 1;
    for (var i = 0; i < HALVINGS; i++) {
      var mid = (fits + over) / 2;
      if (overflowsAt(el, mid)) over = mid;
      else fits = mid;
    }
    el.style.setProperty("--k", fits.toFixed(3));
  }

  return { fit: fit };
})();
