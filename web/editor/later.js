// The cards of a large board's first draw, laid out after the editor's first
// paint. A full board is some 5,700 elements, and laying them all out
// before the first paint took as long as all the rest of the start. So the
// first draw of a board of more than LARGE cards marks every card to be
// skipped while out of sight (content-visibility), and the first frame lays
// out only the cards on screen; the frame after it lays out all the others,
// and the cards are cards like any other again. Meanwhile the sections say
// they are busy: skipped content is left out of the accessibility tree.
var EdLater = (function () {
  "use strict";
  var MARK = "later";
  var LARGE = 20;

  // Marks the cards `sel` in `root` to be laid out in the frame after the
  // next one, when there are more than LARGE of them.
  function defer(root, sel) {
    var cards = root.querySelectorAll(sel);
    if (cards.length <= LARGE) return;
    root.setAttribute("aria-busy", "true");
    Array.prototype.forEach.call(cards, function (card) {
      card.classList.add(MARK);
    });
    requestAnimationFrame(function () {
      requestAnimationFrame(function () {
        Array.prototype.forEach.call(root.querySelectorAll("." + MARK), function (card) {
          card.classList.remove(MARK);
        });
        root.removeAttribute("aria-busy");
      });
    });
  }

  return { defer: defer };
})();
