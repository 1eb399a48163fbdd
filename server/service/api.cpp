/*
 * Puts the shared checks and the JSON reply around the work of API routes, and reads their request
 * bodies. Control passes the token test, then the method test, and only then reaches the work,
 * whose text or error sentence becomes the reply. Both body readers fail with one fixed sentence,
 * which a route can return as its own error to have it sent as a 400.
 */
#include "service/api.h"

#include "service/messages.h"
#include "shell/token.h"

namespace service {

std::unexpected<std::string> fail(std::string_view sentence) {
  return std::unexpected(std::string(sentence));
}

Reply jsonReply(int status, std::string body) {
  body += '\n';
  return {status,
          {{"Content-Type", "application/json; charset=utf-8"}, {"Cache-Control", "no-store"}},
          std::move(body)};
}

Route wrapAPI(APIWork inner) {
  return [inner = std::move(inner)](Request& req) {
    if (!shell::sameSecret(req.header("X-Token"), shell::token()))
      return http::plainText(403, messages::kForbidden);
    if (req.method != "POST" && req.method != "GET") return http::plainText(405, messages::kMethod);
    APIResult result = inner(req);
    if (!result) {
      Reply r = jsonReply(400, common::dumpJSON({{"error", result.error()}}));
      // An unreadable body leaves the connection in an unknown state.
      r.close = req.body() == nullptr;
      return r;
    }
    if (result->empty()) return jsonReply(200, R"({"ok":true})");
    return jsonReply(200, std::move(*result));
  };
}

std::expected<void, std::string> readJSON(Request& req,
                                          std::initializer_list<common::Member> members) {
  const std::string* body = req.body();
  if (!body || !common::parseRecord(*body, std::span(members.begin(), members.size())))
    return fail(messages::kBadData);
  return {};
}

// The view owns no text, so it must not outlive the text it points into.
std::expected<std::string_view, std::string> readValue(Request& req) {
  const std::string* body = req.body();
  if (!body) return fail(messages::kBadData);
  auto value = common::parseValue(*body);
  if (!value) return fail(messages::kBadData);
  return *value;
}

}  // namespace service
