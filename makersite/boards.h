// The board service: the routes under /vik/board that the program's relay
// and the phone page call.
//
//   POST   /vik/board                 a new board: 201 {"id", "key"}
//   GET    /vik/board/ID              {"ok": true, "rev", "src", "data"}
//   PUT    /vik/board/ID              body {"src": "pc"|"web", "data", "base"?}:
//                                     {"ok": true, "rev"}; 409 {"error", "rev"} on a stale base
//   DELETE /vik/board/ID              {"ok": true}
//   GET    /vik/board/ID/revs         {"revs": [{"rev", "src", "at"}, ...]}, newest first
//   GET    /vik/board/ID/revs/REV     {"ok": true, "rev", "src", "at", "data"}
//
// Every call on a board carries its key in X-Key. A refusal is
// {"error": sentence} with a status of 400 or more; an unknown board and a
// wrong or missing key get the same 403.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "http/message.h"
#include "makersite/keys.h"
#include "makersite/limits.h"
#include "makersite/store.h"

namespace site {

// The largest put body taken, and the largest body of any other request.
inline constexpr std::size_t kPutLimit = 1 << 20;
inline constexpr std::size_t kSmallLimit = 4 << 10;

struct BoardService {
  Store& store;
  const Keyring& keys;
  RateLimits& limits;
  std::function<std::int64_t()> now;  // seconds since 1970
  // Told of store failures (never of keys), for the operator's log.
  std::function<void(const std::string&)> trouble;
};

// Whether the path is the service's: "/vik/board" or below it.
bool isBoardPath(std::string_view path);

// The body limit of a request to the service.
std::size_t boardBodyLimit(const http::Request& req);

// Answers a request whose path isBoardPath, for the client address given.
http::Reply boardRoute(BoardService& service, http::Request& req, const std::string& client);

// A time as "2026-01-31T20:15:00Z".
std::string isoTime(std::int64_t seconds);

}  // namespace site
