// The site's board service as the phone page calls it. The board's
// identifier is the last part of the page's address and its key stands in
// the address's fragment (#k=...), which the browser never sends; the key
// travels only in the X-Key header of these calls. A refusal of the site
// rejects with the site's own sentence, word for word.
var PhApi = (function () {
  "use strict";
  var NO_NET = "אין חיבור לאתר. בודקים את החיבור לאינטרנט ומנסים שוב.";
  var BAD_REPLY = "האתר לא ענה כמו שצריך. נסו שוב מאוחר יותר.";
  var FAILED = "הפעולה לא הצליחה";
  // A key with characters a header cannot carry is sent as none; the site
  // then refuses it with its own message.
  var KEY_TEXT = /^[\x21-\x7e]{1,200}$/;

  var id = "";
  var key = "";

  // Takes the identifier and the key from a location.
  function read(loc) {
    id = loc.pathname.split("/").pop() || "";
    var k = new URLSearchParams(loc.hash.replace(/^#/, "")).get("k") || "";
    key = KEY_TEXT.test(k) ? k : "";
  }

  function failure(message, status, json) {
    var e = new Error(message);
    e.status = status;
    e.json = json;
    return e;
  }

  function parse(text) {
    try {
      return JSON.parse(text);
    } catch (e) {
      return undefined;
    }
  }

  // Resolves the JSON of a reply below 400; rejects with the site's error
  // sentence (status and JSON kept on the error) or with a message of its own.
  function judge(reply) {
    return reply.text().then(function (text) {
      var json = parse(text);
      if (json === null || typeof json !== "object") throw failure(BAD_REPLY, reply.status);
      if (reply.status < 400) return json;
      var said = typeof json.error === "string" && json.error ? json.error : FAILED;
      throw failure(said, reply.status, json);
    });
  }

  function call(method, tail, body) {
    var headers = { "X-Key": key };
    if (body !== undefined) headers["Content-Type"] = "application/json";
    return fetch("/vik/board/" + encodeURIComponent(id) + tail, {
      method: method,
      headers: headers,
      body: body,
      cache: "no-store",
      credentials: "omit",
      referrerPolicy: "no-referrer"
    }).then(judge, function () {
      throw failure(NO_NET, 0);
    });
  }

  // {ok, rev, src, data}: the board as stored.
  function get() {
    return call("GET", "");
  }

  // Stores `record` as a change made here on revision `base`; {ok, rev}.
  // A board that changed meanwhile rejects with status 409.
  function put(record, base) {
    return call("PUT", "", JSON.stringify({ src: "web", data: record, base: base }));
  }

  // {revs: [{rev, src, at}, ...]}, newest first.
  function revs() {
    return call("GET", "/revs");
  }

  // One kept revision: {ok, rev, src, at, data}.
  function revision(rev) {
    return call("GET", "/revs/" + rev);
  }

  return { read: read, get: get, put: put, revs: revs, revision: revision };
})();
