var TOKEN = "__TOKEN__";
// The shared window object: calls to the local service, the one-line
// message strip, the busy layer, dialogs that all close the same way, the
// yes/cancel question, web links handed to the user's own browser, the about
// dialog with the first-run terms, the heartbeat, and the steps with which a
// window starts, and the update check with the maker's news bar. The element
// lookup `$` and `noop` serve the other objects of the page too.
var Base = (function () {
  "use strict";
  // The maker's site, filled in by the server.
  var SITE = "__SITE__";
  var GONE = "התוכנה לא עונה. אולי היא נסגרה? פתחו אותה שוב.";
  var FAILED = "משהו לא הצליח. נסו שוב.";
  var WAIT = "רגע...";
  // Elements a dialog may give the first focus to, in page order.
  var FOCUSABLE = "input:not([type=hidden]), textarea, select, button:not(.x)";
  var TABBABLE = "a[href], input:not([type=hidden]), textarea, select, button, [tabindex]";

  var BEAT_MS = 5000;
  var CHECK_DELAY_MS = 1500;
  var UPDATE = {
    checking: "בודקים...",
    offline: "לא הצלחנו לבדוק עכשיו. אולי אין חיבור לאינטרנט.",
    gone: "לא הצלחנו לבדוק עכשיו.",
    newer: "יש גרסה חדשה: ",
    latest: "יש לכם את הגרסה החדשה ביותר.",
    download: "⬇ להורדת הגרסה החדשה",
    toast: "יש גרסה חדשה של התוכנה (",
    kept: "). העבודות השמורות יישארו.",
    toastButton: "⬇ להורדה"
  };
  var DETAILS = "לפרטים";
  var CLOSE_NEWS = "סגירת ההודעה";

  var toastTimer = 0;
  var toastActs = [];
  var focusStack = [];
  var askAction = null;
  var firstRunDone = null;
  var beatTimer = 0;
  // What the last press of a pointer began on.
  var pressedOn = null;
  // The last news reply; closing an announcement takes it off this list.
  var news = null;

  function noop() {}

  function $(id) {
    return document.getElementById(id);
  }

  // A reply body as JSON; empty or unreadable bodies count as an empty object.
  function replyOf(text) {
    try {
      var reply = JSON.parse(text);
      return reply === null || reply === undefined ? {} : reply;
    } catch (error) {
      return {};
    }
  }

  // GET without a body, POST with one; resolves the reply, rejects with an
  // Error whose message is a sentence for the user (and whose `status` is
  // the reply's status, when there was a reply).
  function api(path, body) {
    return send(path, body === undefined ? undefined : JSON.stringify(body));
  }

  // As api, with the body given as its JSON text.
  function send(path, text) {
    var init = {
      method: text === undefined ? "GET" : "POST",
      headers: { "X-Token": TOKEN, "Content-Type": "application/json" },
      cache: "no-store"
    };
    if (text !== undefined) init.body = text;
    return fetch(path, init).then(
      function (res) {
        return res
          .text()
          .catch(function () {
            return "";
          })
          .then(function (text) {
            var reply = replyOf(text);
            if (res.status >= 200 && res.status <= 299) return reply;
            var msg =
              reply && typeof reply.error === "string" && reply.error ? reply.error : FAILED;
            var error = new Error(msg);
            error.status = res.status;
            throw error;
          });
      },
      function () {
        throw new Error(GONE);
      }
    );
  }

  // Calls whose outcome the user does not need.
  function quiet(path, body) {
    api(path, body).catch(noop);
  }

  function hideToast() {
    clearTimeout(toastTimer);
    $("toast").hidden = true;
  }

  // One message at a time: a new one replaces text, buttons and timer. A
  // missing entry of the button list is skipped.
  function toast(text, buttons, bad) {
    var list = (Array.isArray(buttons) ? buttons : []).filter(function (button) {
      return button !== null && typeof button === "object";
    });
    $("toastText").textContent = text == null ? "" : String(text);
    toastActs = list.map(function (button) {
      return button.run;
    });
    $("toastBtns").innerHTML = list
      .map(function (button, i) {
        return (
          '<button type="button" class="btn" data-i="' +
          i +
          '">' +
          Core.esc(button.label) +
          "</button>"
        );
      })
      .join("");
    var el = $("toast");
    el.classList.toggle("bad", bad === true);
    el.hidden = false;
    clearTimeout(toastTimer);
    toastTimer = setTimeout(hideToast, list.length ? 12000 : 5000);
  }

  // A button of the toast hides it first, so that a toast its action shows
  // stays on screen.
  function onToastButton(event) {
    var button = event.target.closest("[data-i]");
    if (!button) return;
    var run = toastActs[Number(button.getAttribute("data-i"))];
    hideToast();
    if (typeof run === "function") run();
  }

  function busy(text) {
    $("busyText").textContent = text || WAIT;
    $("busy").hidden = !text;
  }

  // Opening a dialog that is already open changes nothing: its focus to go
  // back to was kept when it opened.
  function open(id) {
    var overlay = $(id);
    if (!overlay.hidden) return;
    focusStack.push(document.activeElement);
    overlay.hidden = false;
    setTimeout(function () {
      var first = overlay.querySelector(FOCUSABLE) || overlay.querySelector("button");
      if (first) first.focus();
    }, 30);
  }

  function close(id) {
    var overlay = $(id);
    if (!overlay || overlay.hidden) return;
    overlay.hidden = true;
    var back = focusStack.pop();
    if (back && typeof back.focus === "function") back.focus();
  }

  // A yes/cancel question; only the confirming button runs the action.
  function ask(title, text, label, action) {
    if (typeof label === "function") {
      action = label;
      label = "";
    }
    $("askTitle").textContent = title == null ? "" : String(title);
    $("askText").textContent = text == null ? "" : String(text);
    $("askYes").textContent = label || "כן";
    askAction = typeof action === "function" ? action : null;
    open("askDlg");
  }

  function onAskYes() {
    var run = askAction;
    close("askDlg");
    if (run) run();
  }

  function firstRunMode() {
    return !$("about").hidden && !$("firstRun").hidden;
  }

  // In first-run mode (`first` exactly true) only the start button closes
  // the about dialog.
  function showAbout(first) {
    var firstRun = first === true;
    $("firstRun").hidden = !firstRun;
    $("aboutX").hidden = firstRun;
    open("about");
  }

  function onStart() {
    quiet("/api/accept", {});
    close("about");
    if (firstRunDone) firstRunDone();
  }

  function isBusy() {
    return !$("busy").hidden;
  }

  function onPress(event) {
    pressedOn = event.target;
  }

  function onClick(event) {
    var target = event.target;
    if (!(target instanceof Element)) return;
    var closer = target.closest("[data-close]");
    if (closer) {
      close(closer.getAttribute("data-close"));
      return;
    }
    if (target.classList.contains("overlay")) {
      // Only a press that began on the dim area itself closes the dialog:
      // a drag out of a field does not, nor a click while the window is busy.
      if (target.id !== "about" && pressedOn === target && !isBusy()) close(target.id);
      return;
    }
    var link = target.closest("a[href]");
    var href = link ? link.getAttribute("href") : "";
    if (href.indexOf("https://") === 0) {
      event.preventDefault();
      quiet("/api/link", { url: href });
    }
  }

  // The dialog on top: the last open overlay in page order; null when none.
  function topDialog() {
    var shown = Array.prototype.filter.call(
      document.querySelectorAll(".overlay"),
      function (overlay) {
        return !overlay.hidden;
      }
    );
    return shown.length ? shown[shown.length - 1] : null;
  }

  // The controls of `overlay` that Tab reaches, in page order.
  function tabStops(overlay) {
    return Array.prototype.filter.call(overlay.querySelectorAll(TABBABLE), function (el) {
      return !el.disabled && el.tabIndex >= 0 && el.getClientRects().length > 0;
    });
  }

  // Tab and Shift+Tab go round the controls of the dialog on top and never
  // out of it to the page behind, which the dim layer covers: the first-run
  // terms would otherwise let the page be used before they are accepted.
  function keepTabInside(event) {
    var overlay = topDialog();
    if (!overlay) return;
    var stops = tabStops(overlay);
    if (!stops.length) return;
    var at = stops.indexOf(document.activeElement);
    var next = null;
    if (at < 0) next = event.shiftKey ? stops[stops.length - 1] : stops[0];
    else if (event.shiftKey && at === 0) next = stops[stops.length - 1];
    else if (!event.shiftKey && at === stops.length - 1) next = stops[0];
    if (!next) return;
    event.preventDefault();
    next.focus();
  }

  // Escape closes the last open dialog, unless it holds the first-run terms;
  // with no dialog open it hides the toast. Tab stays inside the dialog.
  function onKey(event) {
    if (event.key === "Tab" && !isBusy()) keepTabInside(event);
    if (event.key !== "Escape" || isBusy()) return;
    var last = topDialog();
    if (last && !(last.id === "about" && firstRunMode())) {
      close(last.id);
      event.preventDefault();
    } else if (!$("toast").hidden) {
      hideToast();
    }
  }

  function beat() {
    fetch("/alive", { cache: "no-store" }).catch(noop);
  }

  // Tells the service every 5 seconds that the window is open; plain
  // requests without the token, failures ignored. Started once however
  // often it is asked for.
  function heartbeat() {
    if (!beatTimer) beatTimer = setInterval(beat, BEAT_MS);
  }

  // --- the update check and the news bar ---

  function openLink(url) {
    quiet("/api/link", { url: url });
  }

  function button(label, className, run) {
    var el = document.createElement("button");
    el.type = "button";
    el.className = className;
    el.textContent = label;
    el.addEventListener("click", run);
    return el;
  }

  function adsLeft() {
    return news && Array.isArray(news.ads) ? news.ads : [];
  }

  // Shows the first announcement not yet closed, or hides the bar. Texts go
  // in as plain text.
  function drawNews() {
    var bar = $("news");
    if (!bar) return;
    var ad = adsLeft()[0];
    if (!ad) {
      bar.hidden = true;
      return;
    }
    var hadFocus = bar.contains(document.activeElement);
    bar.textContent = "";
    var icon = document.createElement("span");
    icon.className = "icon";
    icon.textContent = "📣";
    var line = document.createElement("p");
    if (ad.title) {
      var title = document.createElement("b");
      title.textContent = ad.title;
      line.appendChild(title);
      line.appendChild(document.createTextNode(" "));
    }
    line.appendChild(document.createTextNode(ad.text == null ? "" : String(ad.text)));
    bar.appendChild(icon);
    bar.appendChild(line);
    if (ad.link)
      bar.appendChild(
        button(ad.label || DETAILS, "btn btn--gold", function () {
          openLink(ad.link);
        })
      );
    var x = button("×", "x", function () {
      closeAd(ad);
    });
    x.setAttribute("aria-label", CLOSE_NEWS);
    bar.appendChild(x);
    bar.hidden = false;
    if (hadFocus) x.focus();
  }

  // The service remembers the closed announcement for good; this window
  // drops it at once either way.
  function closeAd(ad) {
    quiet("/api/adseen", { id: ad.id });
    news.ads = adsLeft().filter(function (other) {
      return other !== ad;
    });
    drawNews();
  }

  function checkText(reply) {
    if (reply.error) return UPDATE.offline;
    if (reply.newer) return UPDATE.newer + reply.latest + (reply.notes ? ". " + reply.notes : "");
    return UPDATE.latest;
  }

  function showCheck(reply) {
    var line = $("updText");
    line.textContent = checkText(reply);
    if (!reply.newer) return;
    line.appendChild(document.createElement("br"));
    line.appendChild(
      button(UPDATE.download, "btn btn--gold", function () {
        openLink(reply.url);
      })
    );
  }

  function offerDownload(reply) {
    toast(UPDATE.toast + reply.latest + UPDATE.kept, [
      {
        label: UPDATE.toastButton,
        run: function () {
          openLink(reply.url);
        }
      }
    ]);
  }

  // Asks the service for the news: loud (the about dialog's line says how it
  // went) or quiet (a toast only when a newer version exists). Resolves the
  // reply, or nothing when the service could not be asked.
  function checkUpdate(loud) {
    var line = $("updText");
    if (loud) {
      line.hidden = false;
      line.textContent = UPDATE.checking;
    }
    return api("/api/news").then(
      function (reply) {
        news = reply;
        if (loud) showCheck(reply);
        else if (reply.newer) offerDownload(reply);
        drawNews();
        return reply;
      },
      function () {
        if (loud) line.textContent = UPDATE.gone;
      }
    );
  }

  // The program's windows share one browser profile; after each store of
  // the board the storing window says so on this channel, and `onStored`
  // runs in the others. Null where the browser has no such channel.
  function boardChannel(onStored) {
    if (typeof BroadcastChannel !== "function") return null;
    var channel = new BroadcastChannel("__APPID__-board");
    channel.onmessage = function () {
      onStored();
    };
    return channel;
  }

  // The service's state. The first call takes the state the program put
  // into the page as it sent it, which saves the window's start a round
  // trip; later calls, or a page without it, ask the service.
  function loadState() {
    var el = $("bootState");
    if (el) {
      el.parentNode.removeChild(el);
      var boot = null;
      try {
        boot = JSON.parse(el.textContent);
      } catch (e) {
        // Not readable: the service is asked instead.
      }
      if (boot && typeof boot === "object") return Promise.resolve(boot);
    }
    return api("/api/state");
  }

  // Starts a window: the about text, the heartbeat, then the service's
  // state, with the terms shown until they are accepted.
  function start(description, opts) {
    $("aboutText").textContent = description || "";
    heartbeat();
    return loadState().then(function (state) {
      firstRunDone = opts && typeof opts.firstRunDone === "function" ? opts.firstRunDone : null;
      if (!state.prefs || state.prefs.accepted !== true) showAbout(true);
      setTimeout(function () {
        checkUpdate(false);
      }, CHECK_DELAY_MS);
      return state;
    });
  }

  function wire() {
    document.addEventListener("pointerdown", onPress, true);
    document.addEventListener("click", onClick);
    document.addEventListener("keydown", onKey);
    $("toastBtns").addEventListener("click", onToastButton);
    $("toastX").addEventListener("click", hideToast);
    $("askYes").addEventListener("click", onAskYes);
    $("aboutX").addEventListener("click", function () {
      close("about");
    });
    $("agree").addEventListener("change", function () {
      $("startBtn").disabled = !$("agree").checked;
    });
    $("startBtn").addEventListener("click", onStart);
    $("siteBtn").addEventListener("click", function () {
      quiet("/api/link", { url: SITE });
    });
    $("updBtn").addEventListener("click", function () {
      checkUpdate(true);
    });
  }

  wire();

  return {
    site: SITE,
    $: $,
    noop: noop,
    api: api,
    send: send,
    toast: toast,
    busy: busy,
    open: open,
    close: close,
    ask: ask,
    showAbout: showAbout,
    heartbeat: heartbeat,
    boardChannel: boardChannel,
    loadState: loadState,
    start: start
  };
})();
