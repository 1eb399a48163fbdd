// Storing the editor's board in the service. Every store sends the whole
// board as it is at that moment. At most one store is on its way at a time:
// a store asked for meanwhile waits for the reply and then sends the newest
// board, so that an older board can never land after a newer one. The
// header tells whether everything is stored; a failed store is tried again
// while something is unsaved, and leaving the window stores what is left
// and also leaves it to the window's next page, so that a reload keeps it
// even when it reaches the program first, or when the program has been
// started again under the window.
var EdStore = (function () {
  "use strict";
  var DELAY_MS = 400;
  var RETRY_MS = [2000, 5000, 10000, 30000];
  // A keepalive request may carry at most 64 KiB; what is larger is stored
  // while the browser asks the user whether to leave.
  var KEEPALIVE_MAX = 60000;
  var FAILED = "השמירה לא הצליחה: ";
  // The board as it was when the window went away with something unsaved,
  // and the board stored last before it, kept for the same window's next
  // page: a reload can be answered with the board as stored before the
  // store on the way out has landed.
  var LEFT_KEY = "melvora.left";
  // The token of the page that was loaded again because the program refused
  // it: a program started again meanwhile holds a token of its own.
  var RELOAD_KEY = "melvora.reloadedFor";
  var STATES = {
    saved: "✓ הכול נשמר",
    saving: "שומר...",
    failed: "⚠ לא נשמר. מנסים שוב..."
  };

  var docOf = null;
  // The text of the board stored last, or of the board as it arrived.
  var storedText = "null";
  var stored = [];
  var timer = 0;
  var retryTimer = 0;
  var failures = 0;
  var running = false;
  var waiting = [];
  // Edits counted, and the count that the last successful store held.
  var edits = 0;
  var storedEdits = 0;
  // The edit count that the store on leaving sent.
  var leftAt = -1;

  function unsaved() {
    return edits > storedEdits;
  }

  function showState() {
    var el = Base.$("saveState");
    var state = !unsaved() ? "saved" : failures ? "failed" : "saving";
    // Asked on every keystroke: the header is laid out again only when the
    // mark changes.
    if (el.className === state && el.textContent === STATES[state]) return;
    el.textContent = STATES[state];
    el.className = state;
  }

  function succeeded(sent) {
    storedEdits = Math.max(storedEdits, sent);
    // A store that lands while the page lives is at least as new as what it
    // left for a next page (the leave question answered with staying).
    forgetLeft();
    failures = 0;
    clearTimeout(retryTimer);
    retryTimer = 0;
  }

  // A program started again since this page was served refuses the page's
  // token, so no store of this page could ever land: the page is loaded
  // again from the program, once for each token, and what is unsaved goes
  // with it to the new page, which stores it. True when the page reloads.
  function reloadForToken(error) {
    if (!error || error.status !== 403) return false;
    try {
      if (sessionStorage.getItem(RELOAD_KEY) === TOKEN) return false;
      sessionStorage.setItem(RELOAD_KEY, TOKEN);
    } catch (e) {
      return false;
    }
    location.reload();
    return true;
  }

  function retryLater() {
    clearTimeout(retryTimer);
    var wait = RETRY_MS[Math.min(failures - 1, RETRY_MS.length - 1)];
    retryTimer = setTimeout(function () {
      retryTimer = 0;
      if (unsaved()) store().catch(Base.noop);
    }, wait);
  }

  // Sends the newest board for everyone who is waiting; then, if someone
  // asked meanwhile, the next one.
  function next() {
    if (running || !waiting.length) return;
    var round = waiting;
    waiting = [];
    running = true;
    var sent = edits;
    var doc = docOf();
    var text = JSON.stringify(doc);
    showState();
    Base.send("/api/data", text).then(
      function () {
        running = false;
        storedText = text;
        succeeded(sent);
        showState();
        round.forEach(function (w) {
          w.resolve();
        });
        stored.forEach(function (run) {
          run(doc, text);
        });
        next();
      },
      function (error) {
        running = false;
        failures++;
        // The message shows once; tries after it only keep the header's mark,
        // unless the user asked for this store (saving at once, as "show on
        // the screen" does), who is told each time instead of getting no
        // answer at all.
        var asked = round.some(function (w) {
          return w.asked;
        });
        if (failures === 1 || asked) Base.toast(FAILED + error.message, null, true);
        showState();
        round.forEach(function (w) {
          w.reject(error);
        });
        if (reloadForToken(error)) return;
        if (waiting.length) next();
        else retryLater();
      }
    );
  }

  // Resolves when a store that holds the board as it is now has succeeded;
  // `asked` marks a store that the user asked for.
  function store(asked) {
    clearTimeout(timer);
    timer = 0;
    return new Promise(function (resolve, reject) {
      waiting.push({ resolve: resolve, reject: reject, asked: asked === true });
      next();
    });
  }

  // Marks the board changed and stores it: at once when `now` is true (the
  // promise then tells how that store went), else 400 ms after the last call.
  function save(now) {
    // Before the board has arrived there is nothing of the user's to store.
    if (!docOf) return Promise.resolve();
    edits++;
    clearTimeout(timer);
    timer = 0;
    showState();
    if (now === true) return store(true);
    timer = setTimeout(function () {
      timer = 0;
      store().catch(Base.noop);
    }, DELAY_MS);
    return undefined;
  }

  function sizeOf(text) {
    return new Blob([text]).size;
  }

  function keepLeft(text) {
    try {
      sessionStorage.setItem(LEFT_KEY, '{"left":' + text + ',"base":' + storedText + "}");
    } catch (error) {
      // No session storage: a reload may show the board as stored before.
    }
  }

  function forgetLeft() {
    try {
      sessionStorage.removeItem(LEFT_KEY);
    } catch (error) {
      // Nothing was kept.
    }
  }

  // What this window's previous page left unsaved, parsed, and forgotten:
  // { left, base }, the board it had and the board stored last before it;
  // null when there is none.
  function takeLeft() {
    var text = null;
    try {
      text = sessionStorage.getItem(LEFT_KEY);
      sessionStorage.removeItem(LEFT_KEY);
    } catch (error) {
      return null;
    }
    if (text === null) return null;
    try {
      return JSON.parse(text);
    } catch (error) {
      return null;
    }
  }

  // A store that outlives the window; false when the board is too large.
  function storeLeaving() {
    var text = JSON.stringify(docOf());
    keepLeft(text);
    if (sizeOf(text) > KEEPALIVE_MAX) return false;
    clearTimeout(timer);
    timer = 0;
    var sent = edits;
    fetch("/api/data", {
      method: "POST",
      keepalive: true,
      headers: { "X-Token": TOKEN, "Content-Type": "application/json" },
      body: text
    }).then(function (res) {
      if (res.ok) succeeded(sent);
    }, Base.noop);
    leftAt = sent;
    return true;
  }

  // Closing the window: a small board goes out at once in a request that
  // survives the window; a large one is stored while the browser asks
  // whether to leave, which it does only while something is unsaved.
  function onBeforeUnload(event) {
    if (!leftUnsaved()) return;
    if (storeLeaving()) return;
    store().catch(Base.noop);
    event.preventDefault();
    event.returnValue = "";
  }

  function leftUnsaved() {
    return docOf !== null && unsaved() && leftAt !== edits;
  }

  function onPageHide() {
    if (leftUnsaved()) storeLeaving();
  }

  // A page taken back from the browser's page cache is still the one in
  // memory: what it left for a next page is stale.
  function onPageShow(event) {
    if (event.persisted) forgetLeft();
  }

  // A window that is only hidden (minimised, covered) stores at once.
  function onVisibility() {
    if (document.visibilityState === "hidden" && leftUnsaved()) store().catch(Base.noop);
  }

  // Starts storing: `doc` gives the board to store; nothing is stored before.
  function start(doc) {
    docOf = doc;
    arrived();
    showState();
  }

  // The board as it is now is the one stored: it has just come from the
  // program.
  function arrived() {
    storedText = JSON.stringify(docOf());
  }

  // Runs `run(doc, text)` after every successful store, with the board and
  // the JSON text stored (the board may have changed since).
  function onStored(run) {
    stored.push(run);
  }

  function wire() {
    window.addEventListener("beforeunload", onBeforeUnload);
    window.addEventListener("pagehide", onPageHide);
    window.addEventListener("pageshow", onPageShow);
    document.addEventListener("visibilitychange", onVisibility);
  }

  return {
    wire: wire,
    start: start,
    save: save,
    unsaved: unsaved,
    arrived: arrived,
    onStored: onStored,
    takeLeft: takeLeft
  };
})();
