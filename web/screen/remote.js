// The screen window's part in remote update: every 30 seconds it asks the
// maker's site for the board's changes. Its own copy of the board can be 20
// seconds old, so a change is put into the board as it is stored now, read
// again just before, and the other windows are told once it is stored.
var ScreenRemote = (function () {
  "use strict";
  var PULL_MS = 30000;

  var docOf = null;
  var redraw = null;
  var channel = null;
  var puller = null;

  function linkOf(doc) {
    return doc.settings.remote;
  }

  function stored() {
    return Base.api("/api/state").then(function (state) {
      return Core.normalize(state.data);
    });
  }

  // Whether the stored board is still linked to the board pulled, at an
  // older revision.
  function behind(doc, got) {
    var link = linkOf(doc);
    return link !== null && link.id === got.id && got.rev > link.rev;
  }

  function store(doc) {
    return Base.api("/api/data", doc).then(function () {
      if (channel) channel.postMessage("stored");
    });
  }

  function apply(record, got) {
    return stored().then(function (doc) {
      if (!behind(doc, got)) return false;
      var next = Core.applyRemote(doc, record);
      next.settings.remote = got;
      return store(next).then(function () {
        return true;
      });
    });
  }

  function take(got) {
    return stored().then(function (doc) {
      if (!behind(doc, got)) return undefined;
      doc.settings.remote = got;
      return store(doc);
    });
  }

  function pull() {
    puller.pull(redraw, false);
  }

  // doc(): the screen's board; reload(): loads the stored board and redraws
  // at once.
  function start(doc, reload) {
    docOf = doc;
    redraw = reload;
    channel = Base.boardChannel(Base.noop);
    puller = RemotePull.puller(
      function () {
        return linkOf(docOf());
      },
      apply,
      take
    );
    setInterval(pull, PULL_MS);
  }

  return { start: start };
})();
