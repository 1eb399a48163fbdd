// Unsaved edits put again onto a board that changed meanwhile. `base` is
// the board the edits were made on, `mine` the board with the edits, and
// `theirs` the board as it is stored now; all three are clean documents.
// What the edits did not touch stays as the others left it: a prayer list
// or the running line that was edited is taken whole from the edits; an
// announcement is followed by its id, so that an edited, added or deleted
// announcement is edited, added or deleted again, and the others' own
// announcements stay; a portion name by its date. Where both sides changed
// the same thing, the edits win: nothing typed is lost. Pure: no page.
var PhMerge = (function () {
  "use strict";
  var LISTS = ["fri", "shab", "week"];
  var LIST_NAMES = { fri: "תפילות ערב שבת", shab: "תפילות שבת", week: "תפילות ימי החול" };

  function same(a, b) {
    return JSON.stringify(a) === JSON.stringify(b);
  }

  function copy(value) {
    return JSON.parse(JSON.stringify(value));
  }

  function byId(slides) {
    var map = Object.create(null);
    slides.forEach(function (s) {
      map[s.id] = s;
    });
    return map;
  }

  // The ids of `slides` that `other` holds too, in the order of `slides`.
  function sharedIds(slides, other) {
    return slides
      .filter(function (s) {
        return other[s.id] !== undefined;
      })
      .map(function (s) {
        return s.id;
      });
  }

  function indexOfId(slides, id) {
    for (var i = 0; i < slides.length; i++) if (slides[i].id === id) return i;
    return -1;
  }

  // Puts `from[i]` into `out` after the nearest announcement before it in
  // `from` that `out` holds, or first when there is none.
  function insertAfterKin(out, from, i) {
    for (var j = i - 1; j >= 0; j--) {
      var at = indexOfId(out, from[j].id);
      if (at >= 0) {
        out.splice(at + 1, 0, from[i]);
        return;
      }
    }
    out.unshift(from[i]);
  }

  // Every item of `from` for which `wanted` holds and that `out` lacks goes
  // in beside its neighbours.
  function insertMissing(out, from, wanted) {
    from.forEach(function (s, i) {
      if (wanted(s) && indexOfId(out, s.id) < 0) insertAfterKin(out, from, i);
    });
  }

  function mergeSlides(base, mine, theirs) {
    if (same(base, mine)) return copy(theirs);
    var B = byId(base);
    var M = byId(mine);
    var T = byId(theirs);
    var touched = function (s) {
      return !B[s.id] || !same(B[s.id], s);
    };
    // An announcement the edits left alone is the others' version, or gone
    // when they deleted it; one the edits made or changed is the edits'.
    var pick = function (s) {
      return touched(s) ? s : T[s.id];
    };
    var reordered = !same(sharedIds(base, M), sharedIds(mine, B));
    var out;
    if (reordered) {
      out = mine.map(pick).filter(Boolean);
      insertMissing(out, theirs, function (s) {
        return !B[s.id] && !M[s.id];
      });
    } else {
      out = theirs
        .filter(function (s) {
          return !(B[s.id] && !M[s.id]);
        })
        .map(function (s) {
          return M[s.id] ? pick(M[s.id]) : s;
        });
      insertMissing(out, mine, touched);
    }
    return copy(out);
  }

  // The dates whose portion name the edits set, changed or cleared.
  function overEdits(base, mine) {
    return Object.keys(base)
      .concat(Object.keys(mine))
      .filter(function (date, i, all) {
        return all.indexOf(date) === i && base[date] !== mine[date];
      });
  }

  function mergeOver(base, mine, theirs) {
    var out = copy(theirs);
    overEdits(base, mine).forEach(function (date) {
      if (mine[date] === undefined) delete out[date];
      else out[date] = mine[date];
    });
    return out;
  }

  // `theirs` with the edits of `mine` (made on `base`) put in, cleaned.
  function merge(base, mine, theirs) {
    var out = copy(theirs);
    LISTS.forEach(function (k) {
      if (!same(base.rows[k], mine.rows[k])) out.rows[k] = copy(mine.rows[k]);
    });
    out.slides = mergeSlides(base.slides, mine.slides, theirs.slides);
    if (base.settings.ticker !== mine.settings.ticker) out.settings.ticker = mine.settings.ticker;
    out.over = mergeOver(base.over, mine.over, theirs.over);
    return Core.normalize(out);
  }

  function named(s) {
    var name = s.title.trim() || s.text.trim().slice(0, 30);
    return name ? "„" + name + "”" : "בלי כותרת";
  }

  function slideChanges(base, mine) {
    var B = byId(base);
    var M = byId(mine);
    var out = [];
    mine.forEach(function (s) {
      if (!B[s.id]) out.push("מודעה חדשה: " + named(s));
      else if (!same(B[s.id], s)) out.push("המודעה " + named(s));
    });
    base.forEach(function (s) {
      if (!M[s.id]) out.push("מחיקת המודעה " + named(s));
    });
    if (!same(sharedIds(base, M), sharedIds(mine, B))) out.push("סדר המודעות");
    return out;
  }

  // What the edits changed, in words, one line for each part.
  function changes(base, mine) {
    var out = slideChanges(base.slides, mine.slides);
    if (base.settings.ticker !== mine.settings.ticker) out.push("השורה הרצה");
    LISTS.forEach(function (k) {
      if (!same(base.rows[k], mine.rows[k])) out.push(LIST_NAMES[k]);
    });
    if (overEdits(base.over, mine.over).length) out.push("שמות הפרשות");
    return out;
  }

  return { merge: merge, changes: changes };
})();
