// Remote update in the editor: the dialog that turns the link to the
// maker's site on and off and hands out the personal link, the push of the
// board's remote part 2.5 seconds after the last save, and the pull of the
// site's changes every 30 seconds while the window is shown.
//
// Keeping the two windows and the phone from overwriting each other: a
// change from the site is put into the board as it is stored now (read
// again just before), unless this editor has edits not yet stored; a push
// goes out only when the remote part differs from what this window last
// sent or received, and only after a pull, so that a phone's change is
// taken before anything is sent over it; a revision is taken only for the
// same board and only when it is greater.
var EdRemote = (function () {
  "use strict";
  var PUSH_MS = 2500;
  var PULL_MS = 30000;
  var COPIED_MS = 1800;
  var ID = /^[a-z0-9]{8,16}$/;
  var KEY = /^[a-z0-9]{10,40}$/;
  var WHATSAPP = "https://wa.me/?text=";
  var TEXT = {
    button: "📱 עדכון מרחוק",
    buttonOn: "📱 עדכון מרחוק ✓",
    checked: "נבדק לאחרונה: ",
    copy: "העתקה",
    copied: "הועתק ✓",
    on: "העדכון מרחוק הופעל. שולחים את הקישור לגבאים.",
    off: "העדכון מרחוק בוטל.",
    none: "אין שינויים חדשים.",
    applied: "התקבלו שינויים מהעדכון מרחוק ✓",
    pushFailed: "העדכון מרחוק לא קיבל את השינוי: ",
    badAnswer: "האתר לא ענה כמו שצריך. נסו שוב מאוחר יותר.",
    share: "הקישור לעדכון לוח המודעות של ",
    stopTitle: "לבטל את העדכון מרחוק?",
    stopText:
      "הקישור יפסיק לעבוד, והלוח יתעדכן רק מהמחשב הזה. אפשר להפעיל שוב בכל זמן (עם קישור חדש).",
    stopYes: "ביטול העדכון"
  };

  var $ = Base.$;
  var ctx = null;
  var puller = null;
  var pushTimer = 0;
  var copyTimer = 0;
  var checkedAt = 0;
  var pushReported = false;
  // The remote part as this window last sent or received it; null when
  // unknown, so that the first save pushes.
  var lastSync = null;

  function linkOf(doc) {
    return doc.settings.remote;
  }

  function link() {
    return linkOf(ctx.doc());
  }

  function exportText(doc) {
    return JSON.stringify(Core.exportRemote(doc));
  }

  function personal(l) {
    return Base.site + "board/" + l.id + "#k=" + l.key;
  }

  function relay(body) {
    return Base.api("/api/remote", body);
  }

  // --- revisions and storing ---

  // Takes the site's revision of board `id` when it is greater than the
  // link's; a late reply about another board, or an older one, changes
  // nothing. The store leads to no put: the remote part is unchanged.
  function takeRev(id, rev) {
    var l = link();
    if (!l || l.id !== id || typeof rev !== "number" || rev % 1 !== 0 || rev <= l.rev) return;
    l.rev = rev;
    ctx.save(true).catch(Base.noop);
  }

  function behind(doc, got) {
    var l = linkOf(doc);
    return l !== null && l.id === got.id && got.rev > l.rev;
  }

  // A change written on the site's page: into the stored board, or into
  // this editor's own when it holds edits not stored yet.
  function apply(record, got) {
    return Base.api("/api/state").then(function (state) {
      var doc = EdStore.unsaved() ? ctx.doc() : Core.normalize(state.data);
      if (!behind(doc, got)) return false;
      var next = Core.applyRemote(doc, record);
      next.settings.remote = got;
      lastSync = exportText(next);
      ctx.replace(next);
      return ctx.save(true).then(function () {
        return true;
      });
    });
  }

  function take(got) {
    takeRev(got.id, got.rev);
  }

  // The board was replaced and drawn anew, and its store refreshed the
  // preview.
  function applied() {
    Base.toast(TEXT.applied);
  }

  function checked() {
    checkedAt = Date.now();
  }

  function quietPull() {
    return puller.pull(applied, false).then(checked);
  }

  // --- the push ---

  function changed() {
    return exportText(ctx.doc()) !== lastSync;
  }

  function pushFailed(error) {
    if (pushReported) return;
    pushReported = true;
    Base.toast(TEXT.pushFailed + error.message, null, true);
  }

  function put(id, key) {
    var doc = ctx.doc();
    var text = exportText(doc);
    return relay({ op: "put", id: id, key: key, data: Core.exportRemote(doc) }).then(function (
      reply
    ) {
      lastSync = text;
      takeRev(id, reply.rev);
      draw();
    }, pushFailed);
  }

  // Pulls first, and puts only what is still unsent after it, to the board
  // the push was asked for.
  function send(id, key) {
    if (!changed()) return;
    puller
      .settled()
      .then(quietPull)
      .then(function () {
        var l = link();
        if (l && l.id === id && changed()) put(id, key);
      });
  }

  // After every successful save.
  function push() {
    var l = link();
    if (!l) return;
    clearTimeout(pushTimer);
    var id = l.id;
    var key = l.key;
    pushTimer = setTimeout(function () {
      pushTimer = 0;
      send(id, key);
    }, PUSH_MS);
  }

  // --- the dialog ---

  function timeText(ms) {
    return new Date(ms).toLocaleTimeString("he-IL", { hour: "2-digit", minute: "2-digit" });
  }

  function draw() {
    var l = link();
    $("rOff").hidden = l !== null;
    $("rOnBox").hidden = l === null;
    $("remoteBtn").textContent = l ? TEXT.buttonOn : TEXT.button;
    if (!l) return;
    $("rLink").value = personal(l);
    $("rStat").textContent = checkedAt ? TEXT.checked + timeText(checkedAt) : "";
  }

  function openDialog() {
    draw();
    Base.open("remoteDlg");
  }

  // The link is stored as soon as the site made the board, so that a failed
  // first put leaves a link that later saves push to, not a board nobody
  // knows.
  function created(reply) {
    if (!reply || !ID.test(reply.id) || !KEY.test(reply.key)) throw new Error(TEXT.badAnswer);
    var doc = ctx.doc();
    doc.settings.remote = { id: reply.id, key: reply.key, rev: 0 };
    // The put below sends this; the save's own push has nothing left to send.
    lastSync = exportText(doc);
    ctx.save(true).catch(Base.noop);
    draw();
    return relay({ op: "put", id: reply.id, key: reply.key, data: Core.exportRemote(doc) }).then(
      function (put) {
        takeRev(reply.id, put.rev);
        draw();
        Base.toast(TEXT.on);
      },
      function (error) {
        lastSync = null;
        throw error;
      }
    );
  }

  function turnOn() {
    var button = $("rOn");
    button.disabled = true;
    relay({ op: "create" })
      .then(created)
      .catch(function (error) {
        Base.toast(error.message, null, true);
      })
      .then(function () {
        button.disabled = false;
      });
  }

  function copied() {
    var button = $("rCopy");
    button.textContent = TEXT.copied;
    clearTimeout(copyTimer);
    copyTimer = setTimeout(function () {
      button.textContent = TEXT.copy;
    }, COPIED_MS);
  }

  function copyBySelection() {
    var field = $("rLink");
    field.focus();
    field.select();
    try {
      document.execCommand("copy");
    } catch (error) {
      // The text stays selected for the user to copy.
    }
    copied();
  }

  function copy() {
    var text = $("rLink").value;
    if (navigator.clipboard && typeof navigator.clipboard.writeText === "function")
      navigator.clipboard.writeText(text).then(copied, copyBySelection);
    else copyBySelection();
  }

  function openLink(url) {
    Base.api("/api/link", { url: url }).catch(Base.noop);
  }

  function share() {
    var l = link();
    if (!l) return;
    var message = TEXT.share + ctx.doc().settings.shul + ": " + personal(l);
    openLink(WHATSAPP + encodeURIComponent(message));
  }

  function checkNow() {
    puller.run(applied, true).then(function (result) {
      checked();
      draw();
      if (result === "none") Base.toast(TEXT.none);
    });
  }

  function stop() {
    var l = link();
    if (!l) return;
    relay({ op: "delete", id: l.id, key: l.key }).catch(Base.noop);
    clearTimeout(pushTimer);
    pushTimer = 0;
    lastSync = null;
    ctx.doc().settings.remote = null;
    ctx.save(true).catch(Base.noop);
    draw();
    Base.toast(TEXT.off);
  }

  function askStop() {
    if (link()) Base.ask(TEXT.stopTitle, TEXT.stopText, TEXT.stopYes, stop);
  }

  // --- the pulls ---

  function everyPull() {
    if (document.visibilityState !== "hidden") quietPull();
  }

  // A window shown again may have missed pulls: it asks before anything of
  // its old board is sent.
  function onVisibility() {
    if (document.visibilityState === "visible") quietPull();
  }

  function start(context) {
    ctx = context;
    puller = RemotePull.puller(link, apply, take);
    EdStore.onStored(push);
    Editor.onDraw(draw);
    $("remoteBtn").addEventListener("click", openDialog);
    $("rOn").addEventListener("click", turnOn);
    $("rCopy").addEventListener("click", copy);
    $("rOpen").addEventListener("click", function () {
      var l = link();
      if (l) openLink(personal(l));
    });
    $("rWa").addEventListener("click", share);
    $("rSync").addEventListener("click", checkNow);
    $("rStop").addEventListener("click", askStop);
    setInterval(everyPull, PULL_MS);
    document.addEventListener("visibilitychange", onVisibility);
  }

  return { start: start };
})();
