// What the editor's lists of cards (prayer rows, announcements, pictures)
// share: the ▲ ▼ ✕ buttons, drawing a list in place when its shape is the
// one drawn and anew otherwise, moving a card, and finding the card and the
// button of a click.
var EdCards = (function () {
  "use strict";
  var EACH = Array.prototype.forEach;

  function button(attr, sign, label) {
    return (
      '<button type="button" class="ib" ' +
      attr +
      ' title="' +
      label +
      '" aria-label="' +
      label +
      '">' +
      sign +
      "</button>"
    );
  }

  // ▲, ▼ and ✕; `removeLabel` says what ✕ deletes.
  function buttons(removeLabel) {
    return (
      button("data-up", "▲", "למעלה") +
      button("data-down", "▼", "למטה") +
      button("data-rm", "✕", removeLabel)
    );
  }

  // Sets a control to the board's value, unless the user is in it.
  function setValue(el, value) {
    if (el && el !== document.activeElement && el.value !== value) el.value = value;
  }

  // Draws `items` into `list` as the cards `sel`: when `shape` is the shape
  // drawn, the cards are set in place; otherwise the list is built anew from
  // `html(item, i)` (or the hint `empty`) and the focus goes back to the
  // same control of the same card. `put(el, item)` then runs on every card.
  function draw(list, sel, items, shape, html, put, empty) {
    var cards = list.querySelectorAll(sel);
    if (list.getAttribute("data-shape") !== shape || cards.length !== items.length) {
      var focus = EdFocus.of(list, sel);
      list.setAttribute("data-shape", shape);
      list.innerHTML = items.length
        ? items.map(html).join("")
        : '<p class="hint empty">' + empty + "</p>";
      cards = list.querySelectorAll(sel);
      EACH.call(cards, function (el, i) {
        put(el, items[i]);
      });
      EdFocus.back(list, sel, focus);
      return;
    }
    EACH.call(cards, function (el, i) {
      put(el, items[i]);
    });
  }

  // Swaps item `i` with the one `by` places away; the index it moved to, or
  // -1 when there is no such place.
  function swap(items, i, by) {
    var j = i + by;
    if (j < 0 || j >= items.length) return -1;
    var item = items[i];
    items[i] = items[j];
    items[j] = item;
    return j;
  }

  // After a move the focus follows the card to its new place, on the arrow
  // it was moved with (or its other arrow, when that one is now hidden).
  function follow(list, sel, j, by) {
    EdFocus.back(list, sel, { i: j, sel: by < 0 ? "[data-up]" : "[data-down]" });
  }

  // A click listener for the cards `sel`: runs actions.rm, .up or .down
  // with the card's index and element.
  function onClick(sel, actions) {
    return function (event) {
      var el = event.target.closest(sel);
      var btn = event.target.closest("button");
      if (!el || !btn) return;
      var i = Number(el.getAttribute("data-i"));
      ["rm", "up", "down"].forEach(function (name) {
        if (btn.hasAttribute("data-" + name) && actions[name]) actions[name](i, el);
      });
    };
  }

  return {
    buttons: buttons,
    setValue: setValue,
    draw: draw,
    swap: swap,
    follow: follow,
    onClick: onClick
  };
})();
