// The editor's time field: a plain text field, so that any single digit can
// be typed over, shaped into HH:MM while typing and normalised on leaving.
// The field keeps its last good value in data-ok, which is what the board
// holds while the text is not a valid time, and the value it had when the
// user entered it in data-in, which goes back into the board when the user
// leaves it invalid.
var EdTime = (function () {
  "use strict";
  var BAD = "השעה לא תקינה. כותבים שעה כמו 07:30.";

  function digitsAndColons(text) {
    return String(text == null ? "" : text).replace(/[^0-9:]/g, "");
  }

  // A typed time as HH:MM, "" for an empty text, or null when invalid.
  function tmNorm(text) {
    var clean = digitsAndColons(text);
    if (!clean) return "";
    var colon = clean.indexOf(":");
    var hours = colon < 0 ? clean : clean.slice(0, colon);
    var minutes = colon < 0 ? "" : clean.slice(colon + 1).replace(/:/g, "");
    if (!hours) return null;
    var h = Number(hours);
    var m = minutes ? Number(minutes) : 0;
    if (h > 23 || m > 59) return null;
    return (h < 10 ? "0" : "") + h + ":" + (m < 10 ? "0" : "") + m;
  }

  // The text shaped while typing: at most two characters, a colon and two
  // digits. Gives the new text and where the caret goes.
  function shape(text, caret) {
    var clean = digitsAndColons(text);
    var colon = clean.indexOf(":");
    var out;
    if (colon < 0) {
      out = clean.slice(0, 4);
      if (out.length > 2) out = out.slice(0, 2) + ":" + out.slice(2);
    } else {
      out =
        clean.slice(0, Math.min(colon, 2)) +
        ":" +
        clean
          .slice(colon + 1)
          .replace(/:/g, "")
          .slice(0, 2);
    }
    var at = Math.max(0, Math.min(out.length, caret + out.length - String(text).length));
    return { text: out, caret: at };
  }

  function isTime(el) {
    return el instanceof HTMLInputElement && el.classList.contains("tm");
  }

  // A time field for member `field`, drawn with `value`.
  function tmIn(field, value, label) {
    var v = Core.okTime(value) ? value : "";
    return (
      '<input type="text" class="tm" dir="ltr" inputmode="numeric" maxlength="5" autocomplete="off"' +
      ' placeholder="--:--" data-f="' +
      Core.esc(field) +
      '" data-ok="' +
      v +
      '" value="' +
      v +
      '" aria-label="' +
      Core.esc(label) +
      '">'
    );
  }

  // A field's value: normalised, or its last good value while invalid.
  function tmv(el) {
    if (!el) return "";
    var value = tmNorm(el.value);
    if (value === null) return el.getAttribute("data-ok") || "";
    return value;
  }

  function onInput(event) {
    var el = event.target;
    if (!isTime(el)) return;
    var caret = el.selectionStart == null ? el.value.length : el.selectionStart;
    var shaped = shape(el.value, caret);
    if (shaped.text !== el.value) {
      el.value = shaped.text;
      // Backspace leaves the caret before what it took, also where the
      // shaping puts a colon it took back: the next Backspace then takes the
      // digit before the colon instead of the colon again, for ever.
      var at =
        event.inputType === "deleteContentBackward" ? Math.min(shaped.caret, caret) : shaped.caret;
      el.setSelectionRange(at, at);
    }
    var value = tmNorm(el.value);
    if (value) el.setAttribute("data-ok", value);
  }

  function onFocus(event) {
    var el = event.target;
    if (isTime(el)) el.setAttribute("data-in", el.getAttribute("data-ok") || "");
  }

  // Tells the section that the board's value changed.
  function changed(el) {
    el.dispatchEvent(new Event("change", { bubbles: true }));
  }

  // Leaving a field: an invalid text (or an empty fixed prayer time) is
  // marked and stays as typed, and the value the field had on entering goes
  // back into the board; a good one is written in its normal form.
  function onLeave(event) {
    var el = event.target;
    if (!isTime(el)) return;
    var value = tmNorm(el.value);
    var required = el.getAttribute("data-f") === "v";
    if (value === null || (value === "" && required)) {
      el.classList.add("bad");
      Base.toast(BAD, null, true);
      var back = el.getAttribute("data-in");
      if (back !== null && back !== el.getAttribute("data-ok")) {
        el.setAttribute("data-ok", back);
        changed(el);
      }
      return;
    }
    el.classList.remove("bad");
    el.setAttribute("data-ok", value);
    el.setAttribute("data-in", value);
    if (el.value !== value) {
      el.value = value;
      changed(el);
    }
  }

  // Sets a drawn field to the board's `value`. A field being typed in, and
  // one left with a text that is not a time, keep their text: the user
  // sees what was typed, and the board keeps its value.
  function put(el, value) {
    if (!el) return;
    var v = Core.okTime(value) ? value : "";
    el.setAttribute("data-ok", v);
    var shown = tmNorm(el.value);
    var invalid = shown === null || (shown === "" && el.getAttribute("data-f") === "v");
    if (el === document.activeElement || invalid || shown === v) return;
    el.value = v;
    el.classList.remove("bad");
  }

  // The listeners run in the capture phase, before the sections' own.
  function start() {
    document.addEventListener("input", onInput, true);
    document.addEventListener("focusin", onFocus, true);
    document.addEventListener("focusout", onLeave, true);
  }

  return { tmNorm: tmNorm, shape: shape, tmIn: tmIn, tmv: tmv, put: put, start: start, BAD: BAD };
})();
