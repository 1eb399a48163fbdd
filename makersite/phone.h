// The phone editor: one static page for every board address /board/ID, and
// the script and stylesheet it loads from the site's own address. The key
// never reaches the site in an address: the page keeps it in the address's
// fragment (#k=...) and sends it only in X-Key.
#pragma once

#include <optional>

#include "http/message.h"

namespace site {

// The answer for a request under /board/: the page for an address whose ID
// has the identifier's form, or one of its files ("/board/core.js",
// "/board/board.js", "/board/board.css"), under the page headers, with an
// ETag and never cached unchecked. Nothing for any other path, which then
// falls to the content folder (and its not-found page).
std::optional<http::Reply> phoneRoute(const http::Request& req);

}  // namespace site
