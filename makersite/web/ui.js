// What the phone page's sections share: finding elements, building select
// options, day chips and the ▲ ▼ ✕ buttons of a card, finding the card of a
// click, the one toast at a time, and the question asked before anything
// is thrown away.
var PhUi = (function () {
  "use strict";
  var TOAST_MS = 7000;
  var toastTimer = null;
  var toastRun = null;

  function $(id) {
    return document.getElementById(id);
  }

  // <option>s for [value, words] pairs, the chosen one selected.
  function options(pairs, chosen) {
    return pairs
      .map(function (pair) {
        var on = pair[0] === chosen ? " selected" : "";
        return (
          '<option value="' + Core.esc(pair[0]) + '"' + on + ">" + Core.esc(pair[1]) + "</option>"
        );
      })
      .join("");
  }

  // One ticked-or-not chip per weekday digit in `digits`, ticked when `days`
  // holds it.
  function chips(days, digits) {
    return digits
      .map(function (digit) {
        var on = days.indexOf(String(digit)) >= 0 ? " checked" : "";
        return (
          '<label class="chip"><input type="checkbox" data-day="' +
          digit +
          '" aria-label="' +
          Core.DAYS[digit] +
          '"' +
          on +
          "><span>" +
          Core.DL[digit] +
          "</span></label>"
        );
      })
      .join("");
  }

  // The ticked day digits of a block, in order.
  function tickedDays(el) {
    return Array.prototype.map
      .call(el.querySelectorAll("[data-day]:checked"), function (box) {
        return box.getAttribute("data-day");
      })
      .join("");
  }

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

  // ▲, ▼ and ✕ of a card; `removeLabel` says what ✕ deletes.
  function cardButtons(removeLabel) {
    return (
      '<div class="acts">' +
      button("data-up", "▲", "למעלה") +
      button("data-down", "▼", "למטה") +
      button("data-rm", "✕", removeLabel) +
      "</div>"
    );
  }

  // A click listener for the cards `sel`: runs actions.up, .down or .rm
  // with the card's index.
  function onCardClick(sel, actions) {
    return function (event) {
      var card = event.target.closest(sel);
      var btn = event.target.closest("button");
      if (!card || !btn) return;
      var i = Number(card.getAttribute("data-i"));
      ["up", "down", "rm"].forEach(function (name) {
        if (btn.hasAttribute("data-" + name)) actions[name](i);
      });
    };
  }

  // Swaps item `i` with the one `by` places away; false when there is none.
  function swap(items, i, by) {
    var j = i + by;
    if (j < 0 || j >= items.length) return false;
    var item = items[i];
    items[i] = items[j];
    items[j] = item;
    return true;
  }

  function hideToast() {
    clearTimeout(toastTimer);
    $("toast").hidden = true;
    toastRun = null;
  }

  // Shows `text` (an error when `bad`), with one button when `act` gives
  // {label, run}; a new toast takes the place of the one shown.
  function toast(text, act, bad) {
    clearTimeout(toastTimer);
    var box = $("toast");
    $("toastText").textContent = text;
    box.classList.toggle("bad", !!bad);
    var btn = $("toastAct");
    btn.hidden = !act;
    btn.textContent = act ? act.label : "";
    toastRun = act ? act.run : null;
    box.hidden = false;
    toastTimer = setTimeout(hideToast, TOAST_MS);
  }

  function onToastAct() {
    var run = toastRun;
    hideToast();
    if (run) run();
  }

  // Asks before something is thrown away; resolves true when confirmed.
  function ask(title, text, yes) {
    var dlg = $("ask");
    $("askTitle").textContent = title;
    $("askText").textContent = text;
    $("askYes").textContent = yes;
    return new Promise(function (resolve) {
      function done(answer) {
        $("askYes").onclick = null;
        $("askNo").onclick = null;
        dlg.onclose = null;
        if (dlg.open) dlg.close();
        resolve(answer);
      }
      $("askYes").onclick = function () {
        done(true);
      };
      $("askNo").onclick = function () {
        done(false);
      };
      dlg.onclose = function () {
        done(false);
      };
      dlg.showModal();
    });
  }

  function start() {
    $("toastAct").addEventListener("click", onToastAct);
  }

  return {
    $: $,
    options: options,
    chips: chips,
    tickedDays: tickedDays,
    cardButtons: cardButtons,
    onCardClick: onCardClick,
    swap: swap,
    toast: toast,
    ask: ask,
    start: start
  };
})();
