/*
 * Looks up request headers, reads the body on demand and builds the replies that routes share.
 */
#include "http/message.h"

#include "common/text.h"

namespace http {
using common::sameName;

std::string_view Request::header(std::string_view name) const {
  // The view returned points into headers, so it is valid only while that entry stays unchanged.
  for (const auto& h : headers)
    if (sameName(h.name, name)) return h.value;
  return {};
}

std::size_t Request::headerCount(std::string_view name) const {
  std::size_t n = 0;
  for (const auto& h : headers)
    if (sameName(h.name, name)) ++n;
  return n;
}

const std::string* Request::body() {
  if (!bodyTried_) {
    // Set before reading, so a failed read is never repeated: later calls find bodyOk_ false and
    // return null again.
    bodyTried_ = true;
    bodyOk_ = readBody ? readBody(body_) : true;
  }
  return bodyOk_ ? &body_ : nullptr;
}

Reply plainText(int status, std::string_view text) {
  return {status,
          {{"Content-Type", "text/plain; charset=utf-8"}, {"X-Content-Type-Options", "nosniff"}},
          std::string(text) + "\n"};
}

Reply notFound() { return plainText(404, "404 page not found"); }

Reply noContent() { return {204, {}, {}}; }

Reply htmlPage(std::string page) {
  return {200,
          {{"Content-Type", "text/html; charset=utf-8"},
           {"Cache-Control", "no-store"},
           {"X-Frame-Options", "SAMEORIGIN"}},
          std::move(page)};
}

}  // namespace http
