// The screen's zones: which of them are shown, in which column or row, and
// how wide. The board runs right to left, so column 1 is the rightmost.
var ScreenZones = (function () {
  "use strict";
  var IDS = { pray: "pPray", zmanim: "pZ", slides: "sMid", media: "pMed" };
  var WIDTHS = { media: "30vw", slides: "32vw", pray: "24vw", zmanim: "24vw" };
  var FLEX = "minmax(0, 1fr)";

  // Whether a zone's content may be shown at all.
  function showable(name, settings) {
    if (name === "pray") return settings.showPray || settings.showShab;
    if (name === "zmanim") return settings.showZ;
    return name === "slides" || name === "media";
  }

  // The zones shown, in the order right, centre, left, each with whether it
  // is the centre; the announcements alone when nothing else can be shown.
  function shownZones(settings) {
    var layout = settings.layout;
    var out = [];
    [
      ["r", layout.r],
      ["c", layout.c],
      ["l", layout.l]
    ].forEach(function (side) {
      if (showable(side[1], settings)) out.push({ name: side[1], centre: side[0] === "c" });
    });
    return out.length ? out : [{ name: "slides", centre: true }];
  }

  // The index of the flexible zone: the centre, else the second of two or
  // more, else the only one.
  function flexIndex(zones) {
    for (var i = 0; i < zones.length; i++) if (zones[i].centre) return i;
    return zones.length >= 2 ? 1 : 0;
  }

  // The grid of the body for the settings: the template's columns and rows
  // and, for each zone shown, its element id, column and row ("" when
  // hidden).
  function plan(settings, portrait) {
    var zones = shownZones(settings);
    var flex = flexIndex(zones);
    var place = {};
    Object.keys(IDS).forEach(function (name) {
      place[IDS[name]] = null;
    });
    if (!portrait) {
      zones.forEach(function (zone, i) {
        place[IDS[zone.name]] = { col: String(i + 1), row: "1" };
      });
      return {
        columns: zones
          .map(function (zone, i) {
            return i === flex ? FLEX : WIDTHS[zone.name];
          })
          .join(" "),
        rows: FLEX,
        place: place
      };
    }
    // Portrait: the centre (or the first zone) across the top, the others
    // side by side under it.
    var first = zones.some(function (zone) {
      return zone.centre;
    })
      ? flex
      : 0;
    var rest = zones.filter(function (zone, i) {
      return i !== first;
    });
    place[IDS[zones[first].name]] = { col: "1 / -1", row: "1" };
    rest.forEach(function (zone, i) {
      place[IDS[zone.name]] = { col: String(i + 1), row: "2" };
    });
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

  // Puts the zones of the settings into the body element; what is already
  // in place is left alone, so that an unchanged plan costs no layout.
  function apply(body, settings, portrait) {
    var grid = plan(settings, portrait);
    setStyle(body, "gridTemplateColumns", grid.columns);
    setStyle(body, "gridTemplateRows", grid.rows);
    Object.keys(grid.place).forEach(function (id) {
      var el = document.getElementById(id);
      var at = grid.place[id];
      if (el.hidden !== !at) el.hidden = !at;
      setStyle(el, "gridColumn", at ? at.col : "");
      setStyle(el, "gridRow", at ? at.row : "");
    });
  }

  return { plan: plan, apply: apply };
})();
