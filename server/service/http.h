// The HTTP layer: a small server that gives every connection its own thread,
// and a loopback client for talking to another copy of the program.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace service {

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

// A bound, listening TCP socket.
class Listener {
 public:
  ~Listener();
  Listener(Listener&&) noexcept;
  Listener& operator=(Listener&&) noexcept;
  // The port it is bound to (the chosen one when 0 was asked for).
  int port() const;

  struct Impl;
  explicit Listener(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl;
};

// Binds and listens on host:port; nothing when the address cannot be had
// (another program listens there).
std::optional<Listener> listen(const std::string& host, int port);

// Serves the listener's connections until accepting fails, one thread per
// connection. Every request's header must arrive within headerTimeout of the
// moment the server starts waiting for it; nothing else is timed.
void serve(Listener& listener, const Handler& handler, std::chrono::seconds headerTimeout);

// One request to a loopback address "127.0.0.1:PORT", with a limit on the whole
// exchange. The body read is cut at maxBody bytes; a failure while reading it
// keeps what had arrived.
struct ClientReply {
  bool ok = false;  // false when no answer came (refused, timed out)
  int status = 0;
  std::string body;
};
ClientReply request(const std::string& address, const std::string& method, const std::string& path,
                    const std::vector<Header>& headers, const std::string& body,
                    std::chrono::milliseconds limit, std::size_t maxBody);

}  // namespace service
