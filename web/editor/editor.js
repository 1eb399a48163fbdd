// The editor: the board in memory, the sections drawn from it, the preview
// of the screen beside them, showing the board on the screen, and the start.
// The sections stay inert until the stored board has arrived, so that no
// edit can be made to a board that would then be stored over the real one.
var Editor = (function () {
  "use strict";
  var DESCRIPTION =
    "מסך דיגיטלי לבית הכנסת: שעון גדול, תאריך עברי ופרשת השבוע, זמני היום לפי העיר, " +
    "תפילות היום עם ספירה לאחור לתפילה הבאה, הדלקת נרות וצאת השבת, מודעות מתחלפות " +
    "(הודעות, מזל טוב, שיעורים ועוד) ושורה רצה. מחברים מחשב למסך, ומציגים במסך מלא.";
  var SHOWN = 'נפתח חלון התצוגה. גוררים אותו למסך של בית הכנסת ולוחצים "⛶ מסך מלא".';
  var UNREADABLE = "את הלוח השמור לא הצלחנו לקרוא. אפשר להחזיר אותו מגיבוי של אחד הימים האחרונים.";
  var TO_BACKUPS = "🛟 לגיבויים";
  var PREVIEW = "/?screen=1&preview=1";
  var DAY_CHECK_MS = 60000;
  var HOLD_MS = 1500;

  // D: the board; at: the day whose week the rows show.
  var D = Core.blank();
  var at = Core.today();
  var ready = false;
  // True while the board shown is the blank one put in place of a stored
  // board that could not be read: it is not stored until the user edits.
  var standIn = false;
  var drawHooks = [];
  var firstRunHook = Base.noop;
  var channel = null;
  var holdTimer = null;

  function doc() {
    return D;
  }

  function week() {
    return Core.week(D, at);
  }

  function weekday() {
    return Cal.wd(at);
  }

  function save(now) {
    standIn = false;
    return EdStore.save(now);
  }

  // Redraws everything from the board.
  function all() {
    EdRows.draw();
    EdSlides.draw();
    EdMedia.draw();
    EdTicker.draw();
    drawHooks.forEach(function (draw) {
      draw(D);
    });
  }

  function replace(doc) {
    D = doc;
    all();
  }

  // Stores the board as it is, unless it is the blank stand-in.
  function keep() {
    return standIn ? Promise.resolve() : save(true);
  }

  // Redraws the preview; with `text`, the board's text just stored, the
  // frame takes it instead of loading it again.
  function refreshPreview(doc, text) {
    try {
      var frame = Base.$("pv").contentWindow;
      if (frame && typeof frame.__refresh === "function") frame.__refresh(text);
    } catch (error) {
      // A frame that is still loading has nothing to refresh yet.
    }
  }

  // While the user types, the preview's running line holds still, and goes
  // on a moment after the last key: its motion takes a composited frame
  // every 16 ms, and a keystroke's frame had to wait behind it.
  function holdPreview() {
    var frame = Base.$("pv").contentWindow;
    if (!frame || typeof frame.__hold !== "function") return;
    frame.__hold(true);
    clearTimeout(holdTimer);
    holdTimer = setTimeout(function () {
      frame.__hold(false);
    }, HOLD_MS);
  }

  // Tells the program's other windows that the board changed.
  function announce() {
    if (channel) channel.postMessage("stored");
  }

  // Another editor stored its board: with nothing of ours unsaved, take it.
  function onOtherStore() {
    if (!ready || EdStore.unsaved()) return;
    Base.api("/api/state").then(function (state) {
      if (EdStore.unsaved()) return;
      D = Core.normalize(state.data);
      EdStore.arrived();
      all();
      refreshPreview();
    }, Base.noop);
  }

  // A new day brings a new week of computed times.
  function checkDay() {
    var today = Core.today();
    if (today === at) return;
    at = today;
    if (ready) all();
  }

  // Stores the board first, unless it is the blank stand-in, which showing
  // it on the screen does not make the user's.
  function show() {
    keep()
      .then(function () {
        return Base.api("/api/screen", {}).then(
          function () {
            Base.toast(SHOWN);
          },
          function (error) {
            Base.toast(error.message, null, true);
          }
        );
      })
      .catch(Base.noop);
  }

  function offerBackups() {
    Base.toast(
      UNREADABLE,
      [
        {
          label: TO_BACKUPS,
          run: function () {
            Base.$("backupBtn").click();
          }
        }
      ],
      true
    );
  }

  // No stored board: a first run stores the blank one at once; when daily
  // copies exist, the stored board was there but could not be read, and the
  // blank one is not stored over it until the user edits.
  function noBoard() {
    Base.api("/api/backups").then(function (copies) {
      if (Array.isArray(copies) && copies.length) {
        standIn = true;
        offerBackups();
      } else {
        save(true).catch(Base.noop);
      }
    }, Base.noop);
  }

  // The board this window left unsaved on its way out (a reload), when the
  // state does not hold it yet: its store on the way out may still be on
  // its way, or may have failed. It is taken only over the board stored
  // before it: a board that differs from both was stored since by another
  // window or the remote update, and is newer. Null when there is none.
  function leftBehind(stored) {
    var kept = EdStore.takeLeft();
    if (!kept || !kept.left || typeof kept.left !== "object") return null;
    var now = JSON.stringify(stored);
    var left = Core.normalize(kept.left);
    if (JSON.stringify(left) === now) return null;
    return JSON.stringify(Core.normalize(kept.base)) === now ? left : null;
  }

  // The cards a board's sections hold.
  function cardsOf(doc) {
    var rows = doc.rows;
    return (
      rows.fri.length + rows.shab.length + rows.week.length + doc.slides.length + doc.media.length
    );
  }

  function onState(state) {
    D = Core.normalize(state.data);
    // The store counts the board as it arrived as the one stored last.
    EdStore.start(doc);
    var left = leftBehind(D);
    if (left) D = left;
    ready = true;
    Base.$("sections").inert = false;
    EdLater.first(Base.$("sections"), cardsOf(D), all);
    Base.$("pv").src = PREVIEW;
    if (left) save(true).catch(Base.noop);
    else if (state.data === null || state.data === undefined) noBoard();
  }

  function context() {
    return {
      doc: doc,
      week: week,
      weekday: weekday,
      save: save,
      all: all,
      replace: replace,
      keep: keep,
      openSettings: EdSettings.openSettings
    };
  }

  function wire() {
    var ctx = context();
    EdTime.start();
    EdStore.wire();
    EdStore.onStored(refreshPreview);
    EdStore.onStored(announce);
    EdRows.start(ctx);
    EdSlides.start(ctx);
    EdMedia.start(ctx);
    EdTicker.start(ctx);
    EdBackups.start(ctx);
    EdSettings.start(ctx);
    onFirstRun(EdSettings.openSettings);
    EdRemote.start(ctx);
    EdPrint.start(ctx);
    Base.$("sections").addEventListener("keydown", holdPreview, true);
    Base.$("showBtn").addEventListener("click", show);
    Base.$("showBtn2").addEventListener("click", show);
    Base.$("aboutBtn").addEventListener("click", function () {
      Base.showAbout(false);
    });
    Base.$("updTop").addEventListener("click", function () {
      Base.showAbout(false);
      Base.$("updBtn").click();
    });
    channel = Base.boardChannel(onOtherStore);
    setInterval(checkDay, DAY_CHECK_MS);
    document.addEventListener("visibilitychange", function () {
      if (document.visibilityState === "visible") checkDay();
    });
  }

  function start() {
    wire();
    Base.start(DESCRIPTION, {
      firstRunDone: function () {
        firstRunHook();
      }
    }).then(onState, function (error) {
      Base.toast(error.message, null, true);
    });
  }

  // What later sections hang on the editor: a drawing step of `all`, and
  // what the end of the first-run terms opens.
  function onDraw(draw) {
    drawHooks.push(draw);
  }

  function onFirstRun(run) {
    firstRunHook = run;
  }

  return {
    start: start,
    save: save,
    all: all,
    show: show,
    doc: doc,
    replace: replace,
    onDraw: onDraw,
    onFirstRun: onFirstRun
  };
})();
