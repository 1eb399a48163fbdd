// What the editor's lists of cards (prayer rows, announcements, pictures)
// share: the ▲ ▼ ✕ buttons, drawing a list in place when its shape is the
// one drawn and anew otherwise (keeping the cards of items with an id),
// moving a card, and finding the card and the button of a click.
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

  // The cards of `list` to keep, by id: one for each id among `items`. The
  // others, and the hint of an empty list, are taken out.
  function keptCards(list, items) {
    var wanted = Object.create(null);
    items.forEach(function (item) {
      wanted[item.id] = true;
    });
    var kept = Object.create(null);
    Array.prototype.slice.call(list.children).forEach(function (card) {
      var id = card.getAttribute("data-id");
      if (id !== null && wanted[id] && !kept[id]) kept[id] = card;
      else list.removeChild(card);
    });
    return kept;
  }

  // Puts a card for every item that has an id into `list`, in order. Cards
  // drawn already for the same ids are kept and moved only where needed, and
  // only the others are drawn from `html`, all from one markup: moving,
  // deleting or bringing back one announcement of sixty draws one card at
  // most.
  function place(list, items, html) {
    var kept = keptCards(list, items);
    var fresh = [];
    var cards = items.map(function (item, i) {
      var card = kept[item.id];
      // A second item with the same id gets a card of its own.
      kept[item.id] = null;
      if (!card) fresh.push(html(item, i));
      return card;
    });
    var box = document.createElement("template");
    box.innerHTML = fresh.join("");
    var next = box.content.firstElementChild;
    items.forEach(function (item, i) {
      var card = cards[i];
      if (!card) {
        card = next;
        next = next.nextElementSibling;
        card.setAttribute("data-id", item.id);
      }
      card.setAttribute("data-i", i);
      var at = list.children[i] || null;
      if (card !== at) list.insertBefore(card, at);
    });
  }

  // Builds the cards of items [from, to) at the end of `list`, from
  // `html(item, i)`, and sets each with `put(el, item)`.
  function append(list, items, from, to, html, put) {
    var box = document.createElement("template");
    box.innerHTML = items
      .slice(from, to)
      .map(function (item, j) {
        return html(item, from + j);
      })
      .join("");
    var card = box.content.firstElementChild;
    for (var i = from; card; i++) {
      var next = card.nextElementSibling;
      card.setAttribute("data-i", i);
      if (typeof items[i].id === "string") card.setAttribute("data-id", items[i].id);
      list.appendChild(card);
      put(card, items[i]);
      card = next;
    }
  }

  // The list built anew in the first draw of a large board: EdLater says
  // when its cards are built. Cards still waiting are built only while the
  // list is the one drawn then: drawn anew since, it has all its cards.
  function hold(list, sel, items, shape, html, put) {
    list.textContent = "";
    list.setAttribute("data-shape", shape);
    EdLater.hold(list, items.length, function (from, to) {
      if (list.getAttribute("data-shape") !== shape) return false;
      if (list.querySelectorAll(sel).length !== from) return false;
      append(list, items, from, to, html, put);
      return true;
    });
  }

  // Draws `items` into `list` as the cards `sel`: when `shape` is the shape
  // drawn, the cards are set in place; otherwise the list is built anew from
  // `html(item, i)` (or the hint `empty`), keeping the cards of items with
  // an id, and the focus, if it went with a card, goes back to the same
  // control of the same place. `put(el, item)` then runs on every card.
  function draw(list, sel, items, shape, html, put, empty) {
    var cards = list.querySelectorAll(sel);
    if (list.getAttribute("data-shape") !== shape || cards.length !== items.length) {
      if (items.length && EdLater.holding()) {
        hold(list, sel, items, shape, html, put);
        return;
      }
      var focus = EdFocus.of(list, sel);
      list.setAttribute("data-shape", shape);
      if (!items.length) list.innerHTML = '<p class="hint empty">' + empty + "</p>";
      else if (typeof items[0].id === "string") place(list, items, html);
      else list.innerHTML = items.map(html).join("");
      cards = list.querySelectorAll(sel);
      EACH.call(cards, function (el, i) {
        put(el, items[i]);
      });
      if (!list.contains(document.activeElement)) EdFocus.back(list, sel, focus);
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
