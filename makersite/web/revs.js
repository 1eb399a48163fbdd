// The revisions the site keeps of the board, newest first, each with when
// and from where it came, and restoring one: its record is loaded into the
// page as unsaved edits, to be looked at and then saved like any other.
var PhRevs = (function () {
  "use strict";
  var LOADING = "טוענים…";
  var NONE = "אין עדיין גרסאות שמורות.";
  var CURRENT = "הגרסה הנוכחית";
  var RESTORE = "שחזור";

  var page = null;
  var shown = false;

  function list() {
    return PhUi.$("revs");
  }

  function itemHtml(r, current) {
    var parts = ["גרסה " + r.rev, PhWords.source(r.src), PhWords.when(r.at)].filter(Boolean);
    var act =
      r.rev === current
        ? '<span class="tag">' + CURRENT + "</span>"
        : '<button type="button" data-rev="' + Core.esc(r.rev) + '">' + RESTORE + "</button>";
    return '<div class="card rv"><span>' + Core.esc(parts.join(" · ")) + "</span>" + act + "</div>";
  }

  // Asks the site for the list and draws it.
  function load() {
    shown = true;
    list().textContent = LOADING;
    return PhApi.revs().then(
      function (reply) {
        var revs = Array.isArray(reply.revs) ? reply.revs : [];
        list().innerHTML = revs.length
          ? revs
              .map(function (r) {
                return itemHtml(r, page.rev());
              })
              .join("")
          : '<p class="hint">' + NONE + "</p>";
      },
      function (e) {
        list().textContent = "";
        PhUi.toast(e.message, null, true);
      }
    );
  }

  // Draws the list again when it is on the page (after a save).
  function refresh() {
    if (shown) load();
  }

  function restore(rev) {
    PhApi.revision(rev).then(
      function (reply) {
        page.restore(reply.data, rev);
      },
      function (e) {
        PhUi.toast(e.message, null, true);
      }
    );
  }

  function onClick(event) {
    var btn = event.target.closest("[data-rev]");
    if (btn) restore(Number(btn.getAttribute("data-rev")));
  }

  // `owner` gives the revision loaded (rev) and takes a kept record in
  // (restore).
  function start(owner) {
    page = owner;
    PhUi.$("revsBtn").addEventListener("click", load);
    list().addEventListener("click", onClick);
  }

  return { start: start, refresh: refresh };
})();
