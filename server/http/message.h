// The request and reply of the HTTP layer, as the routes see them.
#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace http {

// Request bodies longer than this fail to read.
constexpr std::uint64_t kBodyLimit = 40ull << 20;

struct Header {
  std::string name;
  std::string value;
};

class Request {
 public:
  std::string method;  // as sent, e.g. "GET"
  std::string target;  // as sent, path and query
  std::string path;    // the target up to '?'
  std::string query;   // after '?', empty when none
  std::vector<Header> headers;

  // The first value of a header (names compared without regard to case),
  // empty when absent; and how often the header was sent.
  std::string_view header(std::string_view name) const;
  std::size_t headerCount(std::string_view name) const;

  // The body, read on first use and at most kBodyLimit bytes; null when it
  // could not be read whole (too long, broken, connection lost). A body that
  // no route reads is read and dropped after the route has answered.
  const std::string* body();

  // Set by the server: reads the whole body into the text, false on failure.
  // Unset, the request has an empty body.
  std::function<bool(std::string&)> readBody;

 private:
  bool bodyTried_ = false;
  bool bodyOk_ = false;
  std::string body_;
};

// A stretch of an open file, sent as a reply's body a piece at a time so that
// the file is never held in memory whole.
struct FileBody {
  std::shared_ptr<std::istream> stream;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

struct Reply {
  int status = 200;
  std::vector<Header> headers;
  std::string body;
  bool close = false;  // close the connection after this reply
  // When set, the body is this part of a file and `body` is not sent; the
  // Content-Length is its length.
  std::optional<FileBody> file{};
};

using Handler = std::function<Reply(Request&)>;

// A plain-text reply: the text and a line break, never sniffed as another type.
Reply plainText(int status, std::string_view text);

// The one answer for a path or file that is not there: 404 "404 page not found".
Reply notFound();

// Status 204 with no body.
Reply noContent();

// An HTML page that is never cached and never framed by another site.
Reply htmlPage(std::string page);

}  // namespace http
