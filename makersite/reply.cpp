/*
 * Builds the site's JSON replies and adds its fixed headers; errorReply goes through jsonReply, so
 * refusals carry the same no-store and common headers as answers.
 */
#include "makersite/reply.h"

#include "common/json.h"

namespace site {

void addCommonHeaders(http::Reply& reply) {
  reply.headers.push_back({"X-Content-Type-Options", "nosniff"});
  reply.headers.push_back({"Referrer-Policy", "no-referrer"});
  reply.headers.push_back({"X-Frame-Options", "DENY"});
}

void addPageHeaders(http::Reply& reply) {
  // base-uri, form-action and frame-ancestors do not fall back to default-src, so each needs its
  // own 'none'.
  reply.headers.push_back(
      {"Content-Security-Policy",
       "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
       "connect-src 'self'; font-src 'self'; manifest-src 'self'; base-uri 'none'; "
       "form-action 'none'; frame-ancestors 'none'"});
}

http::Reply jsonReply(int status, std::string body) {
  http::Reply reply{
      status,
      {{"Content-Type", "application/json; charset=utf-8"}, {"Cache-Control", "no-store"}},
      std::move(body)};
  addCommonHeaders(reply);
  return reply;
}

http::Reply errorReply(int status, std::string_view sentence) {
  // The nested braces make an object with one member, not a list.
  nlohmann::ordered_json body = {{"error", std::string(sentence)}};
  return jsonReply(status, common::dumpJSON(body));
}

}  // namespace site
