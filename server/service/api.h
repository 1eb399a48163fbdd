// What every API route of the service shares: the shape of its work, the
// guards and JSON reply around it, and the reading of its request body.
#pragma once

#include <expected>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "common/json.h"
#include "http/message.h"

namespace service {

using http::htmlPage;
using http::Reply;
using http::Request;

// An API route's work: the JSON text of its result ("" for none, answered
// {"ok": true}), or a sentence for the user.
using APIResult = std::expected<std::string, std::string>;
using APIWork = std::function<APIResult(Request&)>;
using Route = std::function<Reply(Request&)>;

// Puts the token test, the method test (GET and POST only) and the JSON
// reply around an API route's work: 403 kForbidden, 405 kMethod, 200 with the
// result, 400 {"error": sentence}. The token is tested before the method.
Route wrapAPI(APIWork inner);

// A JSON reply that is never cached; the text and a line break.
Reply jsonReply(int status, std::string body);

// The request body read as a record into the members (see
// common::parseRecord), or its first JSON value checked to be JSON and kept
// exactly as sent. A body that cannot be read whole, or is not what is
// asked, fails with kBadData.
std::expected<void, std::string> readJSON(Request& req,
                                          std::initializer_list<common::Member> members);
std::expected<std::string_view, std::string> readValue(Request& req);

// A failed result with a fixed sentence.
std::unexpected<std::string> fail(std::string_view sentence);

}  // namespace service
