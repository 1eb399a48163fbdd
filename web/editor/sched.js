// When an announcement or a picture is shown: its dates, its "shown" box,
// and the schedule line of weekdays and hours.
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

  // The dates line and the schedule line; `shownLabel` names the box.
  function whenHtml(entry, shownLabel) {
    return (
      '<div class="l4"><label class="date">מתאריך <input type="date" data-f="from" value="' +
      entry.from +
      '"></label><label class="date">עד תאריך <input type="date" data-f="to" value="' +
      entry.to +
      '"></label><label class="check"><input type="checkbox" data-f="on"' +
      (entry.on ? " checked" : "") +
      "> " +
      shownLabel +
      "</label></div>" +
      schedHtml(entry)
    );
  }

  // The members that decide when an entry is shown, as its card has them.
  function readWhen(el) {
    var sched = readSched(el.querySelector(".sched"));
    return {
      on: el.querySelector('[data-f="on"]').checked,
      from: el.querySelector('[data-f="from"]').value,
      to: el.querySelector('[data-f="to"]').value,
      days: sched.days,
      t1: sched.t1,
      t2: sched.t2
    };
  }

  // Sets a drawn card's dates, box and schedule to the entry's.
  function putWhen(el, entry) {
    EdCards.setValue(el.querySelector('[data-f="from"]'), entry.from);
    EdCards.setValue(el.querySelector('[data-f="to"]'), entry.to);
    el.querySelector('[data-f="on"]').checked = entry.on;
    el.classList.toggle("off", !entry.on);
    putDays(el.querySelector(".sched"), entry.days);
    EdTime.put(el.querySelector('[data-f="t1"]'), entry.t1);
    EdTime.put(el.querySelector('[data-f="t2"]'), entry.t2);
  }

  return {
    whenHtml: whenHtml,
    readWhen: readWhen,
    putWhen: putWhen,
    chips: chips,
    schedHtml: schedHtml,
    readSched: readSched,
    tickedDays: tickedDays,
    putDays: putDays
  };
})();
