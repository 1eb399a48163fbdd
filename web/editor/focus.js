// Keeping the user's place when a list is built anew: which control of
// which item had the focus, and giving the focus back to the same control
// of the item now at that place, or to the list's add button when no item
// is left; and the focus for an item brought back by undo.
var EdFocus = (function () {
  "use strict";
  var ATTRS = ["data-f", "data-day", "data-up", "data-down", "data-rm"];
  // An item moved to the top or the bottom hides the arrow that moved it,
  // and a hidden button takes no focus: the item's other arrow gets it.
  var OTHER = { "[data-up]": "[data-down]", "[data-down]": "[data-up]" };

  // The focused control of `list`, as the index of its item (matched by
  // `item`) and a selector for the control; null when the focus is elsewhere.
  function of(list, item) {
    var el = document.activeElement;
    if (!el || !list.contains(el)) return null;
    var row = el.closest(item);
    if (!row) return null;
    for (var a = 0; a < ATTRS.length; a++) {
      if (!el.hasAttribute(ATTRS[a])) continue;
      var value = el.getAttribute(ATTRS[a]);
      var sel = "[" + ATTRS[a] + (value ? '="' + value + '"' : "") + "]";
      return { i: Number(row.getAttribute("data-i")), sel: sel };
    }
    return null;
  }

  // With no item left, the focus goes to the section's add button, next
  // to where the items were, instead of falling back to the page's start.
  function back(list, item, focus) {
    if (!focus) return;
    var rows = list.querySelectorAll(item);
    if (!rows.length) {
      var add = list.parentElement ? list.parentElement.querySelector(".add") : null;
      if (add) add.focus();
      return;
    }
    var row = rows[Math.min(focus.i, rows.length - 1)];
    var el = row ? row.querySelector(focus.sel) : null;
    if (!el) return;
    // The arrow may have the focus already, when its card was kept and the
    // others moved around it, and then loses it as soon as it is hidden.
    if (OTHER[focus.sel] && getComputedStyle(el).visibility === "hidden") {
      el = row.querySelector(OTHER[focus.sel]) || el;
    }
    el.focus();
    if (el.type === "text") el.setSelectionRange(el.value.length, el.value.length);
  }

  // An item brought back by the toast's undo: the toast's button had the
  // focus and went away with the toast, so the focus goes to the control
  // `sel` of the item's card at `i`, unless it is on a control still shown.
  // A control just hidden may keep the focus until the next frame.
  function toItem(list, item, i, sel) {
    var el = document.activeElement;
    if (el && el !== document.body && el.getClientRects().length) return;
    back(list, item, { i: i, sel: sel });
  }

  return { of: of, back: back, toItem: toItem };
})();
