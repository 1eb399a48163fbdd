// The pull of the board's changes from the maker's site, shared by the
// editor and the screen window: each window makes a puller of its own, with
// its own mark that a pull is under way, so that within a window one pull
// never overlaps another. What a window does with a newer revision is its
// own: `apply(record, got)` puts a record written on the site's page into
// the stored board and resolves whether it did; `take(got)` keeps a newer
// revision that this program wrote itself. `got` is {id, key, rev}. Both are
// asked only for the board the pull was made for, and only for a revision
// greater than the window's link holds.
var RemotePull = (function () {
  "use strict";

  function isRev(value) {
    return typeof value === "number" && value % 1 === 0 && value >= 0;
  }

  // link(): the window's remote link now, or null.
  function puller(link, apply, take) {
    var running = null;

    function newer(reply, asked) {
      var now = link();
      return (
        reply !== null &&
        typeof reply === "object" &&
        reply.ok === true &&
        isRev(reply.rev) &&
        now !== null &&
        now.id === asked.id &&
        reply.rev > now.rev
      );
    }

    // What a reply means: "applied" when a change of the site's page was
    // applied and stored, else "none".
    function judge(reply, asked, onApplied) {
      if (!newer(reply, asked)) return "none";
      var got = { id: asked.id, key: asked.key, rev: reply.rev };
      if (reply.src === "web" && reply.data !== undefined && reply.data !== null) {
        return apply(reply.data, got).then(function (done) {
          if (!done) return "none";
          if (onApplied) onApplied();
          return "applied";
        });
      }
      return Promise.resolve(take(got)).then(
        function () {
          return "none";
        },
        function () {
          return "none";
        }
      );
    }

    // One pull; resolves "applied", "none" (nothing new, or no pull made)
    // or "failed" (when loud, its message is shown). The mark stays until
    // the change is stored, so that a pull never starts on a board that a
    // pull is still changing.
    function run(onApplied, loud) {
      var now = link();
      if (!now || running) return Promise.resolve("none");
      var asked = { id: now.id, key: now.key };
      running = Base.api("/api/remote", { op: "get", id: asked.id, key: asked.key })
        .then(function (reply) {
          return judge(reply, asked, onApplied);
        })
        .catch(function (error) {
          if (loud) Base.toast(error.message, null, true);
          return "failed";
        })
        .then(function (result) {
          running = null;
          return result;
        });
      return running;
    }

    // Resolves true when a change from the site was applied and stored.
    function pull(onApplied, loud) {
      return run(onApplied, loud).then(function (result) {
        return result === "applied";
      });
    }

    // Resolves when no pull of this window is under way.
    function settled() {
      return running ? running.then(Base.noop) : Promise.resolve();
    }

    return { run: run, pull: pull, settled: settled };
  }

  return { puller: puller };
})();
