// The relay between the page and the board service on the maker's site: the
// page names an operation, the relay makes the request to the site with the
// identification headers and the body wrapper, and turns the site's answer
// into the page's reply. Nothing is kept between requests.
#pragma once

#include <chrono>
#include <expected>
#include <string>
#include <string_view>

#include "common/json.h"
#include "platform/fetch.h"
#include "site/route.h"

namespace site {

// One operation as the page sends it.
struct RelayAsk {
  std::string op;  // "create", "get", "put" or "delete", compared exactly
  std::string id;
  std::string key;
  common::RawJSON data;  // for "put": the board's remote part, exactly as sent
};

// Who asks: the site's front page ("https://" + host + "/") and the
// User-Agent text (the app id, "/", the version).
struct RelaySite {
  std::string base;
  std::string userAgent;
};

// Whether a text is a board identifier (8 to 16) or a key (10 to 40
// lowercase ASCII letters and digits). Plain loops over a bounded length, so
// that no long text from the page reaches a regular expression.
bool isBoardID(std::string_view text);
bool isBoardKey(std::string_view text);

// The request for an operation: POST on base + "vik/board" for "create", and
// GET, PUT or DELETE on that address + "/" + id for the others, which need an
// identifier and a key of their forms (else kBadBoard; an unknown op gives
// kUnknownOp). The headers, in order: Content-Type application/json,
// User-Agent, and X-Key with the key when it has the key form. A put's body
// is {"src":"pc","data": followed by the data's bytes and "}". 20 seconds
// for the whole exchange, at most 2 MiB of the answer read.
std::expected<platform::FetchAsk, std::string> relayRequest(const RelayAsk& ask,
                                                            const RelaySite& site);

// The page's result from the site's answer: the answer's JSON text as it
// came (trimmed) for a status below 400; for 400 and above the answer's
// `error` text, or kRefused. A failed exchange gives kNoConnection; an answer
// that is not JSON as a whole (an empty one included) kBadAnswer.
Result relayReply(const std::expected<platform::FetchReply, std::string>& answer);

// /api/remote: reads {op, id, key, data} (a put without data is refused as
// an unreadable body), makes the request and gives the result.
Result remoteRoute(http::Request& req, const ReadBody& read, const RelaySite& site,
                   const Fetch& fetch);
Result remoteRoute(http::Request& req, const ReadBody& read);

}  // namespace site
