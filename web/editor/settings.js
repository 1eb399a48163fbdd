// The settings dialog: the synagogue and its place, how Shabbat times are
// computed, the halachic times shown, the display, the screen's zones and
// the logo, the prayer panel and the colours. It edits the settings as one
// form: nothing changes until "שמירה", and then the form is cleaned by the
// board model and stored.
var EdSettings = (function () {
  "use strict";
  var SAVED = "ההגדרות נשמרו.";
  var NO_PLACE = "צריך למלא קו רוחב וקו אורך.";
  var UPLOADING = "מעלים את הלוגו...";
  var STUDY =
    'מסך בלי תפילות. אפשר גם לסמן "להראות את רשימת התפילות" ולרשום שם סדרים והפסקות. לוחצים שמירה.';
  var CUSTOM = "📍 מקום אחר (לפי קואורדינטות)";
  var CHECKS = {
    sIsrael: "israel",
    sRt: "rt",
    sRound: "round5",
    sShowSec: "showSec",
    sShowPray: "showPray",
    sShowZ: "showZ",
    sShowShab: "showShab"
  };
  var NUMBERS = {
    sCandle: "candle",
    sLat: "lat",
    sLon: "lon",
    sOutMin: "outMin",
    sSecs: "secs",
    sMedSecs: "mediaSecs"
  };
  var TEXTS = { sShul: "shul", sSub: "sub", sCname: "cname", sPrayTitle: "prayTitle" };

  var ed = null;
  // The logo change waiting for "שמירה": null keeps the stored logo, "" removes it.
  var pendingLogo = null;

  var $ = Base.$;

  function option(value, text) {
    return '<option value="' + Core.esc(value) + '">' + Core.esc(text) + "</option>";
  }

  function placeGroup(label, inIsrael) {
    return (
      '<optgroup label="' +
      label +
      '">' +
      Core.CITIES.filter(function (city) {
        return city.israel === inIsrael;
      })
        .map(function (city) {
          return option(city.key, city.name);
        })
        .join("") +
      "</optgroup>"
    );
  }

  function zoneOptions(withNone) {
    return Object.keys(Core.ZONES)
      .filter(function (key) {
        return withNone || key !== "none";
      })
      .map(function (key) {
        return option(key, Core.ZONES[key]);
      })
      .join("");
  }

  function tileBoxes() {
    return Core.ZORDER.map(function (key) {
      return (
        '<label class="check"><input type="checkbox" data-tile="' +
        key +
        '"> ' +
        Core.esc(Core.ZL[key]) +
        "</label>"
      );
    }).join("");
  }

  function swatches() {
    return Object.keys(Core.THEMES)
      .map(function (key) {
        var theme = Core.THEMES[key];
        var name = Core.esc(theme.name);
        return (
          '<label class="swatch" title="' +
          name +
          '"><input type="radio" name="theme" value="' +
          key +
          '" aria-label="' +
          name +
          '"><span style="background:linear-gradient(135deg,' +
          theme.a +
          " 55%," +
          theme.g +
          ' 55%)"></span></label>'
        );
      })
      .join("");
  }

  // The lists of the form, built once.
  function build() {
    $("sCity").innerHTML =
      placeGroup("ארץ ישראל", true) + placeGroup("חוץ לארץ", false) + option("custom", CUSTOM);
    $("sTz").innerHTML = Core.TZS.map(function (tz) {
      return option(tz, tz);
    }).join("");
    $("sLayR").innerHTML = zoneOptions(true);
    $("sLayC").innerHTML = zoneOptions(false);
    $("sLayL").innerHTML = zoneOptions(true);
    $("sTiles").innerHTML = tileBoxes();
    $("sThemes").innerHTML = swatches();
  }

  function radio(name, value) {
    var box = document.querySelector('input[name="' + name + '"][value="' + value + '"]');
    if (box) box.checked = true;
  }

  function chosen(name) {
    var box = document.querySelector('input[name="' + name + '"]:checked');
    return box ? box.value : "";
  }

  // The own-place block shows only for "custom"; the minutes box keeps its
  // room while the end of Shabbat is counted by the sun.
  function showParts() {
    $("custom").hidden = $("sCity").value !== "custom";
    $("outMinBox").style.visibility = chosen("outMode") === "min" ? "visible" : "hidden";
  }

  function speedOf(speed) {
    return speed <= 40 ? "30" : speed >= 90 ? "110" : "60";
  }

  function logoShown() {
    return pendingLogo !== null ? pendingLogo : ed.doc().settings.logo;
  }

  function drawLogo() {
    var box = $("sLogoPv");
    var file = logoShown();
    box.textContent = "";
    if (!file) {
      box.textContent = "אין";
      return;
    }
    var img = document.createElement("img");
    img.alt = "הלוגו";
    img.src = "/media/" + file;
    box.appendChild(img);
  }

  function fill(settings) {
    Object.keys(TEXTS).forEach(function (id) {
      $(id).value = settings[TEXTS[id]];
    });
    Object.keys(NUMBERS).forEach(function (id) {
      $(id).value = String(settings[NUMBERS[id]]);
    });
    Object.keys(CHECKS).forEach(function (id) {
      $(id).checked = settings[CHECKS[id]];
    });
    $("sCity").value = settings.city;
    $("sTz").value = settings.tz;
    radio("outMode", settings.outMode);
    radio("theme", settings.theme);
    document.querySelectorAll("[data-tile]").forEach(function (box) {
      box.checked = settings.tiles.indexOf(box.getAttribute("data-tile")) >= 0;
    });
    $("sLayR").value = settings.layout.r;
    $("sLayC").value = settings.layout.c;
    $("sLayL").value = settings.layout.l;
    $("sSpeed").value = speedOf(settings.tickSpeed);
    fillNight(settings);
    $("sDaf").value = settings.daf;
  }

  function openSettings() {
    fill(ed.doc().settings);
    pendingLogo = null;
    drawLogo();
    showParts();
    Base.open("setDlg");
  }

  function onCity() {
    var city = Core.cityOf($("sCity").value);
    if (city) $("sCandle").value = String(city.candle);
    showParts();
  }

  // A number field's text; blank text counts as missing, not as 0.
  function isNumber(text) {
    return text.trim() !== "" && isFinite(Number(text));
  }

  function tiles() {
    return Core.ZORDER.filter(function (key) {
      return document.querySelector('[data-tile="' + key + '"]').checked;
    });
  }

  // The settings the form holds, before cleaning.
  function read() {
    var current = ed.doc().settings;
    var raw = {};
    Object.keys(TEXTS).forEach(function (id) {
      raw[TEXTS[id]] = $(id).value.trim();
    });
    Object.keys(NUMBERS).forEach(function (id) {
      raw[NUMBERS[id]] = $(id).value;
    });
    Object.keys(CHECKS).forEach(function (id) {
      raw[CHECKS[id]] = $(id).checked;
    });
    raw.city = $("sCity").value;
    raw.tz = $("sTz").value;
    raw.outMode = chosen("outMode");
    raw.theme = chosen("theme");
    raw.tickSpeed = $("sSpeed").value;
    raw.daf = $("sDaf").value;
    raw.tiles = tiles();
    raw.layout = { r: $("sLayR").value, c: $("sLayC").value, l: $("sLayL").value };
    raw.logo = logoShown();
    raw.ticker = current.ticker;
    raw.remote = current.remote;
    readNight(raw);
    return raw;
  }

  function save() {
    var custom = $("sCity").value === "custom";
    if (custom && !(isNumber($("sLat").value) && isNumber($("sLon").value))) {
      Base.toast(NO_PLACE, null, true);
      return;
    }
    var doc = ed.doc();
    doc.settings = Core.normalize({ settings: read() }).settings;
    ed.save();
    Base.close("setDlg");
    ed.all();
    Base.toast(SAVED);
  }

  function study() {
    $("sShowPray").checked = false;
    $("sShowShab").checked = false;
    $("sShowZ").checked = true;
    $("sPrayTitle").value = "📚 סדר היום";
    Base.toast(STUDY);
  }

  function pickLogo() {
    var input = $("sLogoFile");
    input.value = "";
    input.click();
  }

  function onLogoFile() {
    var file = $("sLogoFile").files[0];
    if (!file) return;
    Base.busy(UPLOADING);
    EdUpload.uploadLogo(file)
      .then(
        function (reply) {
          pendingLogo = reply.file;
          drawLogo();
        },
        function (error) {
          Base.toast(error.message, null, true);
        }
      )
      .finally(function () {
        Base.busy("");
      });
  }

  // --- the night and the quiet ---

  var NIGHT_SAME = "שעת ההתחלה שווה לשעת הסיום: המסך לא יוחשך.";
  var NIGHT_EVERY = "לא נבחר אף יום: המסך יוחשך בכל לילה.";
  var ALL_DAYS = [0, 1, 2, 3, 4, 5, 6];

  function nightField(name) {
    return $("sNightSched").querySelector('[data-f="' + name + '"]');
  }

  // Nights on every day are stored as an empty list of days; the chips show
  // them all ticked.
  function fillNight(settings) {
    var night = settings.night;
    $("sNight").checked = night.on;
    $("sNightSched").innerHTML =
      "<span>באילו לילות:</span>" +
      EdSched.chips(night.days || "0123456", ALL_DAYS) +
      '<span class="hours"><span>משעה</span>' +
      EdTime.tmIn("t1", night.t1, "תחילת הלילה") +
      "<span>עד</span>" +
      EdTime.tmIn("t2", night.t2, "סוף הלילה") +
      "</span>";
    $("sQuiet").value = String(settings.quiet);
    warnNight();
  }

  // The night the form holds, before cleaning.
  function nightRead() {
    return {
      on: $("sNight").checked,
      t1: EdTime.tmv(nightField("t1")),
      t2: EdTime.tmv(nightField("t2")),
      days: EdSched.tickedDays($("sNightSched"))
    };
  }

  function readNight(raw) {
    raw.night = nightRead();
    raw.quiet = $("sQuiet").value;
  }

  // For a night switched on, as it will be stored: one of equal hours never
  // comes; one with no day ticked comes every night, as an announcement
  // with no day is shown every day.
  function nightWarning() {
    var raw = nightRead();
    var night = Core.normalize({ settings: { night: raw } }).settings.night;
    if (!night.on) return "";
    if (night.t1 === night.t2) return NIGHT_SAME;
    return raw.days ? "" : NIGHT_EVERY;
  }

  function warnNight() {
    var text = nightWarning();
    $("sNightWarn").textContent = text;
    $("sNightWarn").hidden = !text;
  }

  function startNight() {
    $("sNight").addEventListener("change", warnNight);
    $("sNightSched").addEventListener("input", warnNight);
    $("sNightSched").addEventListener("change", warnNight);
  }

  function start(editor) {
    ed = editor;
    build();
    startNight();
    $("setBtn").addEventListener("click", openSettings);
    $("sCity").addEventListener("change", onCity);
    document.querySelectorAll('input[name="outMode"]').forEach(function (box) {
      box.addEventListener("change", showParts);
    });
    $("sSave").addEventListener("click", save);
    $("sTT").addEventListener("click", study);
    $("sLogoPick").addEventListener("click", pickLogo);
    $("sLogoDel").addEventListener("click", function () {
      pendingLogo = "";
      drawLogo();
    });
    $("sLogoFile").addEventListener("change", onLogoFile);
  }

  return { start: start, openSettings: openSettings };
})();
