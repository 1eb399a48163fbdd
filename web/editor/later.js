// The first draw of a large board: only the cards the window shows are
// built before the editor's first paint, and the others in one task right
// after that paint. A full board is some 6,000 elements, and building,
// styling and laying them all out before the first paint took longer than
// all the rest of the start. (Built a few at a time, each few waiting for a
// frame of its own, they took more than twice as long to be all there.)
// Meanwhile the sections say they are busy.
var EdLater = (function () {
  "use strict";
  // A board of no more cards than this is drawn whole at once.
  var LARGE = 20;
  // The lists whose cards wait, while the first draw runs; null otherwise.
  var held = null;

  // True while the first draw of a large board runs: a list then hands its
  // cards to `hold` instead of building them.
  function holding() {
    return held !== null;
  }

  // A list of `count` cards, built by `build(from, to)`: it builds the
  // cards of items [from, to) at the list's end, and says false when the
  // list was drawn anew since and has no cards left to wait for.
  function hold(list, count, build) {
    held.push({ list: list, count: count, build: build, built: 0 });
  }

  // Builds the cards of `h` up to `to`.
  function add(h, to) {
    h.built = h.build(h.built, to) ? to : h.count;
  }

  // Builds the cards of `h` that the window shows: one card first, to learn
  // how tall they are, then as many more as fill the room below, until the
  // list reaches the window's bottom. A list below the window gets none; a
  // list that does not grow as its cards are built (one not shown) stops.
  function fill(h) {
    var edge = window.innerHeight;
    var was = -1;
    while (h.built < h.count) {
      var box = h.list.getBoundingClientRect();
      if (box.bottom >= edge || box.height <= was) return;
      var n = h.built ? Math.ceil(((edge - box.bottom) * h.built) / box.height) : 1;
      was = box.height;
      add(h, Math.min(h.count, h.built + Math.max(1, n)));
    }
  }

  function byPlace(a, b) {
    return a.list.compareDocumentPosition(b.list) & Node.DOCUMENT_POSITION_FOLLOWING ? -1 : 1;
  }

  // Runs `done` once `el` has been drawn in a frame: the first sight of an
  // element is told after the frame that laid it out has been painted. (Not
  // a timer or an animation frame, which the tests' held clock holds too.)
  function afterPaint(el, done) {
    var seen = new IntersectionObserver(function () {
      seen.disconnect();
      done();
    });
    seen.observe(el);
  }

  // Runs `draw`, the first draw of `root`'s lists, which hold `cards` cards
  // in all. For a large board the lists' cards wait, and are then built in
  // the lists' order on the page: those the window shows at once, the rest
  // once the frame that shows the others has been painted.
  function first(root, cards, draw) {
    if (cards <= LARGE) {
      draw();
      return;
    }
    var lists = (held = []);
    try {
      draw();
    } finally {
      held = null;
    }
    lists.sort(byPlace);
    lists.forEach(fill);
    var rest = lists.filter(function (h) {
      return h.built < h.count;
    });
    if (!rest.length) return;
    root.setAttribute("aria-busy", "true");
    afterPaint(root, function () {
      rest.forEach(function (h) {
        add(h, h.count);
      });
      root.removeAttribute("aria-busy");
    });
  }

  return { first: first, holding: holding, hold: hold };
})();
