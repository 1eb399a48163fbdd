// The replies of the site: JSON answers and refusals, and the headers that
// every page and answer carries.
#pragma once

#include <string>
#include <string_view>

#include "http/message.h"

namespace site {

// The headers of every reply: no sniffing, no framing, no referrer.
void addCommonHeaders(http::Reply& reply);

// The headers of an HTML page of the site (the front page, the phone
// editor): a strict Content-Security-Policy that lets in scripts, styles,
// pictures and requests of the site's own address only, no inline script or
// style, no framing, no forms sent elsewhere.
void addPageHeaders(http::Reply& reply);

// A JSON answer that is never cached: the body as given.
http::Reply jsonReply(int status, std::string body);

// A refusal: {"error": sentence} with the status.
http::Reply errorReply(int status, std::string_view sentence);

}  // namespace site
