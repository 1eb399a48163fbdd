// The schedule line of an announcement or a picture: on which weekdays it
// is shown and between which hours.
var EdSched = (function () {
  "use strict";

  // One ticked-or-not chip per weekday digit in `digits`, ticked when
  // `days` holds it.
  function chips(days, digits) {
    return digits
      .map(function (digit) {
        var on = days.indexOf(String(digit)) >= 0 ? " checked" : "";
        return (
          '<label class="chip" title="' +
          Core.DAYS[digit] +
          '"><input type="checkbox" data-day="' +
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

  function schedHtml(entry) {
    return (
      '<div class="sched"><span>⏰ באילו ימים:</span>' +
      chips(entry.days, [0, 1, 2, 3, 4, 5, 6]) +
      '<span class="hours"><span>משעה</span>' +
      EdTime.tmIn("t1", entry.t1, "משעה") +
      "<span>עד</span>" +
      EdTime.tmIn("t2", entry.t2, "עד שעה") +
      "</span></div>"
    );
  }

  // The ticked day digits of a block, in order.
  function tickedDays(el) {
    return Array.prototype.map
      .call(el.querySelectorAll("[data-day]:checked"), function (box) {
        return box.getAttribute("data-day");
      })
      .join("");
  }

  function readSched(el) {
    return {
      days: tickedDays(el),
      t1: EdTime.tmv(el.querySelector('[data-f="t1"]')),
      t2: EdTime.tmv(el.querySelector('[data-f="t2"]'))
    };
  }

  // Sets the chips of a drawn block to `days`.
  function putDays(el, days) {
    Array.prototype.forEach.call(el.querySelectorAll("[data-day]"), function (box) {
      box.checked = days.indexOf(box.getAttribute("data-day")) >= 0;
    });
  }

  return {
    chips: chips,
    schedHtml: schedHtml,
    readSched: readSched,
    tickedDays: tickedDays,
    putDays: putDays
  };
})();
