// Shrinks a part of the board whose content would not fit its box (a long
// list of prayers, a long announcement) through its --k size factor, so that
// nothing is cut off; the sizes inside that part are in em of its size.
var ScreenFit = (function () {
  "use strict";
  var FLOOR = 0.5;
  var STEP = 0.04;
  // For each element fitted: its box and content at that time.
  var fitted = new WeakMap();

  function overflows(el) {
    return el.scrollHeight > el.clientHeight + 1;
  }

  // Full size when it fits; otherwise the largest factor, down to FLOOR,
  // at which it does. A hidden element keeps the full size. An element whose
  // box and content are those it was last fitted with keeps its factor, as
  // fitting it again would lay the page out twice for the same result.
  function fit(el) {
    var state = el.clientWidth + "x" + el.clientHeight + "|" + el.innerHTML;
    if (fitted.get(el) === state) return;
    fitted.set(el, state);
    el.style.removeProperty("--k");
    if (!el.clientHeight || !overflows(el)) return;
    var factor = Math.max(FLOOR, Math.min(1 - STEP, el.clientHeight / el.scrollHeight));
    for (;;) {
      el.style.setProperty("--k", factor.toFixed(3));
      if (factor <= FLOOR || !overflows(el)) return;
      factor = Math.max(FLOOR, factor - STEP);
    }
  }

  return { fit: fit };
})();
