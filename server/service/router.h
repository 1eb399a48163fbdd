// The request front: the route table, the host guard in front of every route
// and the token and method guard of every API route.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "service/http.h"

namespace service {

// An API route's work: the JSON text of its result ("" for none, answered
// {"ok": true}), or a sentence for the user.
using APIResult = std::expected<std::string, std::string>;
using APIWork = std::function<APIResult(Request&)>;
using Route = std::function<Reply(Request&)>;

// A plain-text reply: the text and a line break.
Reply plainText(int status, std::string_view text);

// An HTML page that is never cached and never framed by another site.
Reply htmlPage(std::string page);

// Status 204 with no body.
Reply noContent();

// Puts the token test, the method test and the JSON reply around an API
// route's work. The token is tested before the method.
Route wrapAPI(APIWork inner);

// The request handler of the whole service: the route table behind the host
// guard. quit ends the process. Must be built after the listen address is set.
Handler handler(std::function<void()> quit);

}  // namespace service
