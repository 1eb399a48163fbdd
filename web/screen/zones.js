// The screen's zones: which of them are shown, in which column or row, and
// how wide. The board runs right to left, so column 1 is the rightmost.
var ScreenZones = (function () {
  "use strict";
  var IDS = { pray: "pPray", zmanim: "pZ", slides: "sMid", media: "pMed" };
  var WIDTHS = { media: "30vw", slides: "32vw", pray: "24vw", zmanim: "24vw" };
  var FLEX = "minmax(0, 1fr)";

  // Whether a zone's content may be shown at all.
  function showable(k, S) {
    if (k === "pray") return S.showPray || S.showShab;
    if (k === "zmanim") return S.showZ;
    return k === "slides" || k === "media";
  }

  // The zones shown, in the order right, centre, left, each with whether it
  // is the centre; the announcements alone when nothing else can be shown.
  function shownZones(S) {
    var L = S.layout;
    var out = [];
    [["r", L.r], ["c", L.c], ["l", L.l]].forEach(function (p) {
      if (showable(p[1], S)) out.push({ k: p[1], centre: p[0] === "c" });
    });
    return out.length ? out : [{ k: "slides", centre: true }];
  }

  // The index of the flexible zone: the centre, else the second of two or
  // more, else the only one.
  function flexIndex(zones) {
    for (var i = 0; i < zones.length; i++) if (zones[i].centre) return i;
    return zones.length >= 2 ? 1 : 0;
  }

  // The grid of the body for settings S: the template's columns and rows and,
  // for each zone shown, its element id, column and row ("" when hidden).
  function plan(S, portrait) {
    var zones = shownZones(S);
    var flex = flexIndex(zones);
    var place = {};
    Object.keys(IDS).forEach(function (k) { place[IDS[k]] = null; });
    if (!portrait) {
      zones.forEach(function (z, i) { place[IDS[z.k]] = { col: String(i + 1), row: "1" }; });
      return {
        columns: zones.map(function (z, i) { return i === flex ? FLEX : WIDTHS[z.k]; }).join(" "),
        rows: FLEX,
        place: place
      };
    }
    // Portrait: the centre (or the first zone) across the top, the others
    // side by side under it.
    var first = zones.some(function (z) { return z.centre; }) ? flex : 0;
    var rest = zones.filter(function (z, i) { return i !== first; });
    place[IDS[zones[first].k]] = { col: "1 / -1", row: "1" };
    rest.forEach(function (z, i) { place[IDS[z.k]] = { col: String(i + 1), row: "2" }; });
    return {
      columns: rest.length === 2 ? FLEX + " " + FLEX : FLEX,
      rows: rest.length ? FLEX + " minmax(0, 1.15fr)" : FLEX,
      place: place
    };
  }

  // Sets a property of an element's style unless it already has that value.
  function setStyle(el, name, value) {
    if (el.style[name] !== value) el.style[name] = value;
  }

  // Puts the zones of settings S into the body element; what is already in
  // place is left alone, so that an unchanged plan costs no layout.
  function apply(body, S, portrait) {
    var p = plan(S, portrait);
    setStyle(body, "gridTemplateColumns", p.columns);
    setStyle(body, "gridTemplateRows", p.rows);
    Object.keys(p.place).forEach(function (id) {
      var el = document.getElementById(id);
      var at = p.place[id];
      if (el.hidden !== !at) el.hidden = !at;
      setStyle(el, "gridColumn", at ? at.col : "");
      setStyle(el, "gridRow", at ? at.row : "");
    });
  }

  return { plan: plan, apply: apply };
})();
