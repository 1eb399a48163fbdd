/*
 * Turns a request at or below /vik/board into one reply. boardRoute splits the path and sends a
 * call on one board to onBoard, which settles method, rate limit and key lockout before a handler
 * touches the store. The handlers for an existing board test the key, then map the store's outcome
 * to a status: a failing store gives 503, a wrong key or an absent board 403. Nothing is kept here
 * between requests, since store, keys, limits and clock come in through BoardService. isBoardPath
 * has to hold before boardRoute is called, because the path is cut by length alone.
 */
#include "makersite/boards.h"

#include <charconv>
#include <chrono>
#include <cstdio>

#include "common/json.h"
#include "makersite/messages.h"
#include "makersite/record.h"
#include "makersite/reply.h"

namespace site {
namespace {

constexpr std::string_view kBase = "/vik/board";
constexpr std::int64_t kDay = 86400;
// How often a new identifier is drawn when the first is taken.
constexpr int kIdTries = 5;

using http::Reply;
using http::Request;

// What the path below /vik/board names.
struct Target {
  std::string id;
  bool revs = false;                // .../revs or .../revs/REV
  std::optional<std::int64_t> rev;  // .../revs/REV
  bool ok = false;                  // the path has one of the forms
};

// Splits at the first slash: "abcd1234/revs/7" gives the id "abcd1234" and rev 7, "abcd1234/revs"
// sets revs and leaves rev unset, and "abcd1234/" leaves ok false. The form of the id is not
// tested here; boardRoute does that with isId.
Target parseTarget(std::string_view rest) {
  Target t;
  auto slash = rest.find('/');
  t.id = std::string(rest.substr(0, slash));
  if (slash == std::string_view::npos) {
    t.ok = true;
    return t;
  }
  std::string_view tail = rest.substr(slash + 1);
  if (tail == "revs") {
    t.revs = t.ok = true;
    return t;
  }
  if (!tail.starts_with("revs/")) return t;
  std::string_view n = tail.substr(5);
  std::int64_t rev = -1;
  auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), rev);
  // The whole tail must be the number: from_chars stops at the first byte it cannot use, so "7x"
  // yields 7 but ends one byte short and is refused. Twelve characters stay far inside the range
  // of std::int64_t.
  if (n.empty() || n.size() > 12 || ec != std::errc() || end != n.data() + n.size() || rev < 0)
    return t;
  t.revs = t.ok = true;
  t.rev = rev;
  return t;
}

Reply methodNotAllowed(std::string_view allow) {
  Reply r = errorReply(405, messages::kMethod);
  r.headers.push_back({"Allow", std::string(allow)});
  return r;
}

Reply tooMany(int seconds) {
  Reply r = errorReply(429, messages::kTooMany);
  r.headers.push_back({"Retry-After", std::to_string(seconds)});
  return r;
}

// The detailed text goes only to trouble, while the client gets a fixed sentence. trouble may be
// unset, and calling an empty std::function throws, hence the test.
Reply storeFailed(BoardService& s, const std::string& what) {
  if (s.trouble) s.trouble(what);
  return errorReply(503, messages::kStoreFailed);
}

std::string boardJSON(const Board& b, bool withAt) {
  std::string out =
      "{\"ok\":true,\"rev\":" + std::to_string(b.rev) + ",\"src\":" + common::dumpJSON(b.src);
  if (withAt) out += ",\"at\":\"" + isoTime(b.at) + "\"";
  // The record goes out exactly as it came in: joined, never re-written.
  out += ",\"data\":";
  // Without the null, an empty record would leave nothing after "data": and the reply would not be
  // JSON.
  out += b.data.empty() ? std::string("null") : b.data;
  out += "}";
  return out;
}

// The clear key appears only in this reply; the store is given its hash, so a lost key cannot be
// read back later.
Reply create(BoardService& s, const std::string& client) {
  if (int wait = s.limits.take(Limit::create, client)) return tooMany(wait);
  std::string key = newKey();
  std::string hash = s.keys.hash(key);
  for (int i = 0; i < kIdTries; ++i) {
    std::string id = newId();
    auto made = s.store.create(id, hash, s.now());
    if (!made) return storeFailed(s, made.error());
    // False means the identifier was taken: the loop draws a new one and keeps the key and its
    // hash.
    if (*made) {
      nlohmann::ordered_json body = {{"id", id}, {"key", key}};
      return jsonReply(201, common::dumpJSON(body));
    }
  }
  return storeFailed(s, "no free board identifier after several tries");
}

Reply getBoard(BoardService& s, const Request& req, const Target& t, const std::string& client) {
  auto board = s.store.get(t.id);
  if (!board) return storeFailed(s, board.error());
  // An absent board and a wrong key get the same reply and both cost a failedKey token. The wait
  // that take returns is dropped, because onBoard checks that bucket at the next call.
  if (!*board || !s.keys.matches(req.header("X-Key"), (*board)->keyHash)) {
    s.limits.take(Limit::failedKey, client);
    return errorReply(403, messages::kNoBoard);
  }
  std::int64_t now = s.now();
  // Keeps reads from writing more than about once a day: with readAt 1000, a read at 87400 writes
  // nothing and one at 87401 does. A failed mark is reported, but the board is still sent.
  if ((*board)->readAt < now - kDay) {
    if (auto marked = s.store.markRead(t.id, now); !marked && s.trouble) s.trouble(marked.error());
  }
  return jsonReply(200, boardJSON(**board, false));
}

// The key test of the calls that do not read the board itself.
std::optional<Reply> refuseKey(BoardService& s, const Request& req, const Target& t,
                               const std::string& client) {
  auto stored = s.store.keyOf(t.id);
  if (!stored) return storeFailed(s, stored.error());
  // An absent board becomes an empty stored text, which matches refuses after the same hashing as
  // for a wrong key.
  if (!s.keys.matches(req.header("X-Key"), stored->value_or(""))) {
    s.limits.take(Limit::failedKey, client);
    return errorReply(403, messages::kNoBoard);
  }
  return std::nullopt;
}

Reply putBoard(BoardService& s, Request& req, const Target& t, const std::string& client) {
  if (auto refused = refuseKey(s, req, t, client)) return *refused;
  const std::string* body = req.body();
  if (!body) return errorReply(400, messages::kBadData);
  auto ask = readPut(*body);
  if (!ask) return errorReply(400, ask.error());
  auto put = s.store.put(t.id, ask->src, ask->data, ask->base, s.now());
  if (!put) return storeFailed(s, put.error());
  // The key matched just before, so the board was removed between the two store calls.
  if (put->missing) return errorReply(403, messages::kNoBoard);
  if (put->stale) {
    nlohmann::ordered_json out = {{"error", std::string(messages::kStale)}, {"rev", put->rev}};
    return jsonReply(409, common::dumpJSON(out));
  }
  return jsonReply(200, "{\"ok\":true,\"rev\":" + std::to_string(put->rev) + "}");
}

Reply deleteBoard(BoardService& s, const Request& req, const Target& t, const std::string& client) {
  if (auto refused = refuseKey(s, req, t, client)) return *refused;
  auto gone = s.store.remove(t.id);
  if (!gone) return storeFailed(s, gone.error());
  // As in putBoard, another request may have removed the board after the key test.
  if (!*gone) return errorReply(403, messages::kNoBoard);
  return jsonReply(200, "{\"ok\":true}");
}

Reply revisions(BoardService& s, const Request& req, const Target& t, const std::string& client) {
  if (auto refused = refuseKey(s, req, t, client)) return *refused;
  // Tests whether a revision was named, not its value, so revision 0 is looked up and does not
  // fall through to the list.
  if (t.rev) {
    auto one = s.store.revision(t.id, *t.rev);
    if (!one) return storeFailed(s, one.error());
    if (!*one) return errorReply(404, messages::kNoRevision);
    return jsonReply(200, boardJSON(**one, true));
  }
  auto list = s.store.revisions(t.id);
  if (!list) return storeFailed(s, list.error());
  nlohmann::ordered_json revs = nlohmann::ordered_json::array();
  for (const auto& r : *list)
    revs.push_back({{"rev", r.rev}, {"src", r.src}, {"at", isoTime(r.at)}});
  return jsonReply(200, common::dumpJSON({{"revs", revs}}));
}

// The order matters: a wrong method costs no token, and a request over its limit never reaches the
// store. DELETE draws on the same bucket as PUT, and the revision calls on that of GET.
Reply onBoard(BoardService& s, Request& req, const Target& t, const std::string& client) {
  const std::string& m = req.method;
  bool reads = m == "GET" || m == "HEAD";
  if (t.revs && !reads) return methodNotAllowed("GET, HEAD");
  if (!reads && m != "PUT" && m != "DELETE") return methodNotAllowed("GET, HEAD, PUT, DELETE");
  if (int wait = s.limits.take(reads ? Limit::get : Limit::put, client)) return tooMany(wait);
  // Once an address has given too many wrong keys it is refused before any
  // key is looked at, until its bucket fills again.
  if (int wait = s.limits.check(Limit::failedKey, client)) return tooMany(wait);
  if (t.revs) return revisions(s, req, t, client);
  if (reads) return getBoard(s, req, t, client);
  if (m == "PUT") return putBoard(s, req, t, client);
  return deleteBoard(s, req, t, client);
}

}  // namespace

// A longer path must go on with a slash, so "/vik/boards" is not taken. The index is in range,
// since a path that starts with kBase but differs from it is longer.
bool isBoardPath(std::string_view path) {
  return path == kBase || (path.starts_with(kBase) && path[kBase.size()] == '/');
}

// Only a PUT straight on a board gets the large limit: "/vik/board/abcd1234" has no slash after
// the identifier, while "/vik/board/abcd1234/revs" has one and gets the small limit.
std::size_t boardBodyLimit(const Request& req) {
  bool onOne = req.path.size() > kBase.size() + 1 &&
               req.path.find('/', kBase.size() + 1) == std::string::npos;
  return req.method == "PUT" && onOne ? kPutLimit : kSmallLimit;
}

Reply boardRoute(BoardService& s, Request& req, const std::string& client) {
  if (req.path == kBase) {
    if (req.method != "POST") return methodNotAllowed("POST");
    return create(s, client);
  }
  // On a path shorter than the prefix and its slash, substr would throw. "/vik/board/" leaves an
  // empty rest, which parses but fails isId and gets 400.
  Target t = parseTarget(std::string_view(req.path).substr(kBase.size() + 1));
  if (!t.ok) return errorReply(404, messages::kNotFound);
  if (!isId(t.id)) return errorReply(400, messages::kBadId);
  return onBoard(s, req, t, client);
}

std::string isoTime(std::int64_t seconds) {
  using namespace std::chrono;
  sys_seconds t{std::chrono::seconds(seconds)};
  // floor rounds towards the past, so the time of day is never negative: 90061 gives
  // 1970-01-02T01:01:01Z, and -1 gives 1969-12-31T23:59:59Z.
  auto day = floor<days>(t);
  year_month_day ymd{day};
  hh_mm_ss hms{t - day};
  char out[32];
  std::snprintf(out, sizeof out, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                static_cast<int>(hms.seconds().count()));
  return out;
}

}  // namespace site
