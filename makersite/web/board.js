// The phone page itself: loads the board's record from the site, wraps it
// into a board document cleaned by the program's own Core, lets the
// sections edit it, and saves it when the gabbai asks, on the revision it
// was loaded at. When the board changed meanwhile the site refuses the
// save; the page then loads the new board and offers to put the unsaved
// edits onto it again, so that nothing typed is lost.
var PhBoard = (function () {
  "use strict";
  var SAVED = "נשמר. הלוח יתעדכן תוך כחצי דקה.";
  var UNSAVED = "יש שינויים שלא נשמרו";
  var CLEAN = "אין שינויים שלא נשמרו";
  var SAVING = "שומרים…";
  var WAITING = "השינויים שלך מחכים למעלה";
  var NOTHING = "אין שינויים לשמירה.";
  var SAME = "השינויים שלך כבר נמצאים בגרסה החדשה.";
  var NOT_YET =
    "הלוח עוד לא הגיע מהמחשב של בית הכנסת. פותחים את התוכנה במחשב, מחכים כחצי דקה וטוענים את הדף מחדש.";

  var doc = null; // the board being edited
  var loaded = null; // the board as the site holds it at revision `rev`
  var rev = 0;
  var pending = null; // {base, mine}: edits the site refused, until applied or dropped
  var saving = false;
  var justSaved = false;

  function isObj(value) {
    return value !== null && typeof value === "object" && !Array.isArray(value);
  }

  function copy(value) {
    return JSON.parse(JSON.stringify(value));
  }

  // The board document of a record: its rows, announcements, portion names,
  // running line and name, every other setting at its default.
  function docOf(record) {
    var r = isObj(record) ? record : {};
    return Core.normalize({
      rows: r.rows,
      slides: r.slides,
      over: r.over,
      settings: { shul: r.shul, ticker: r.ticker }
    });
  }

  function dirty() {
    return JSON.stringify(Core.exportRemote(doc)) !== JSON.stringify(Core.exportRemote(loaded));
  }

  function drawState() {
    var text = saving ? SAVING : pending ? WAITING : dirty() ? UNSAVED : justSaved ? SAVED : CLEAN;
    PhUi.$("saveState").textContent = text;
    PhUi.$("bar").classList.toggle("dirty", !saving && dirty());
    PhUi.$("saveBtn").disabled = saving || !!pending;
  }

  function changed() {
    justSaved = false;
    drawState();
  }

  function drawAll() {
    PhUi.$("shul").textContent = doc.settings.shul;
    PhUi.$("tTicker").value = doc.settings.ticker;
    PhSlides.draw();
    PhRows.draw();
    PhOver.draw();
    drawState();
  }

  // Takes a get reply as the board loaded.
  function take(reply) {
    loaded = docOf(reply.data);
    doc = copy(loaded);
    rev = Number.isInteger(reply.rev) ? reply.rev : 0;
  }

  function show(boardShown, message) {
    PhUi.$("loading").hidden = true;
    PhUi.$("msg").textContent = message || "";
    PhUi.$("msg").hidden = !message;
    PhUi.$("sections").hidden = !boardShown;
    PhUi.$("bar").hidden = !boardShown;
  }

  function hasRecord(reply) {
    return reply.data !== null && reply.data !== undefined;
  }

  function load() {
    PhApi.get().then(
      function (reply) {
        if (!hasRecord(reply)) return show(false, NOT_YET);
        take(reply);
        drawAll();
        show(true);
      },
      function (e) {
        show(false, e.message);
      }
    );
  }

  function saved(sent, reply) {
    saving = false;
    loaded = sent;
    rev = reply.rev;
    justSaved = true;
    drawState();
    PhUi.toast(SAVED);
    PhRevs.refresh();
  }

  // Stores the board on the revision it was loaded at. What is edited while
  // the save is on its way stays unsaved.
  function save() {
    if (saving || pending) return;
    if (!dirty()) return PhUi.toast(NOTHING);
    var sent = copy(doc);
    saving = true;
    drawState();
    PhApi.put(Core.exportRemote(sent), rev).then(
      function (reply) {
        saved(sent, reply);
      },
      function (e) {
        saving = false;
        drawState();
        if (e.status === 409) refused(e.message);
        else PhUi.toast(e.message, null, true);
      }
    );
  }

  function showOffer(why) {
    PhUi.$("cfWhy").textContent = why;
    var items = PhUi.$("cfList");
    items.textContent = "";
    PhMerge.changes(pending.base, pending.mine).forEach(function (line) {
      var li = document.createElement("li");
      li.textContent = line;
      items.appendChild(li);
    });
    PhUi.$("conflict").hidden = false;
    PhUi.$("sections").inert = true;
    drawState();
    window.scrollTo(0, 0);
    PhUi.$("cfApply").focus();
  }

  function hideOffer() {
    pending = null;
    PhUi.$("conflict").hidden = true;
    PhUi.$("sections").inert = false;
    drawState();
  }

  // The board changed since it was loaded: the new one is loaded and shown,
  // and the edits wait in `pending` for the gabbai to apply or drop them.
  function refused(why) {
    var edits = { base: loaded, mine: doc };
    PhApi.get().then(
      function (reply) {
        take(reply);
        pending = edits;
        drawAll();
        showOffer(why);
      },
      function (e) {
        PhUi.toast(e.message, null, true);
      }
    );
  }

  function applyAgain() {
    var edits = pending;
    hideOffer();
    doc = PhMerge.merge(edits.base, edits.mine, loaded);
    drawAll();
    if (!dirty()) return PhUi.toast(SAME);
    save();
  }

  function dropMine() {
    PhUi.ask(
      "לוותר על השינויים שלך?",
      "מה שכתבת ולא נשמר יימחק, והלוח יישאר כמו בגרסה החדשה.",
      "ויתור על השינויים"
    ).then(function (yes) {
      if (yes) hideOffer();
    });
  }

  // A kept revision's record in place of the board being edited, unsaved.
  function restore(record, n) {
    var ready = dirty()
      ? PhUi.ask("לטעון גרסה קודמת?", "השינויים שלא נשמרו יימחקו.", "טעינת הגרסה")
      : Promise.resolve(true);
    ready.then(function (yes) {
      if (!yes) return;
      doc = docOf(record);
      drawAll();
      changed();
      window.scrollTo(0, 0);
      PhUi.toast("גרסה " + n + " נטענה. בודקים ולוחצים „שמירה” כדי להחזיר אותה ללוח.");
    });
  }

  // Back on the page with nothing unsaved: the board is loaded again when
  // it changed, so that the next edit starts from the newest one.
  function onVisible() {
    if (document.hidden || !doc || saving || pending || dirty()) return;
    PhApi.get().then(
      function (reply) {
        if (!hasRecord(reply) || reply.rev === rev || dirty() || saving || pending) return;
        take(reply);
        drawAll();
      },
      function () {}
    );
  }

  function onLeave(event) {
    if (!doc || (!dirty() && !pending)) return;
    event.preventDefault();
    event.returnValue = "";
  }

  function onTicker(event) {
    doc.settings.ticker = Core.str(event.target.value, 600);
    changed();
  }

  function onJump(event) {
    var btn = event.target.closest("[data-go]");
    if (btn) PhUi.$(btn.getAttribute("data-go")).scrollIntoView({ block: "start" });
  }

  function start() {
    var owner = {
      doc: function () {
        return doc;
      },
      rev: function () {
        return rev;
      },
      changed: changed,
      restore: restore
    };
    PhApi.read(window.location);
    PhUi.start();
    PhSlides.start(owner);
    PhRows.start(owner);
    PhOver.start(owner);
    PhRevs.start(owner);
    PhUi.$("tTicker").addEventListener("input", onTicker);
    PhUi.$("saveBtn").addEventListener("click", save);
    PhUi.$("cfApply").addEventListener("click", applyAgain);
    PhUi.$("cfDrop").addEventListener("click", dropMine);
    document.querySelector(".jump").addEventListener("click", onJump);
    document.addEventListener("visibilitychange", onVisible);
    window.addEventListener("beforeunload", onLeave);
    load();
  }

  return { start: start };
})();

PhBoard.start();
