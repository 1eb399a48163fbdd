// Outgoing HTTP requests to the maker's site: libcurl on Linux, WinHTTP on
// Windows, behind this one interface. Each call is one exchange on a client
// of its own; nothing is shared between calls, nothing is kept afterwards.
#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

struct FetchAsk {
  std::string method = "GET";  // GET, POST, PUT or DELETE
  std::string url;             // see splitURL for what is accepted
  // Sent in this order. Nothing else of the program's own is added: no
  // User-Agent, no Accept, no Expect. See headerAccepted for what is sent.
  std::vector<std::pair<std::string, std::string>> headers;
  // Sent as it is. POST and PUT always carry a body (Content-Length: 0 when
  // empty); GET and DELETE carry one only when it is not empty.
  std::string body;
  // The whole exchange: name lookup, connecting, TLS, sending and reading.
  std::chrono::milliseconds limit{8000};
  // At most this many bytes of the reply body are read; the rest is dropped.
  std::size_t maxBody = 1 << 20;
};

struct FetchReply {
  int status = 0;
  std::string body;
  // False when the body was cut at maxBody, or its reading broke off (the
  // connection failed or the time ran out after the reply had begun).
  bool whole = true;
};

// Makes the request and returns the reply once its status line and headers
// have arrived, whatever the status; redirects are not followed. Fails with a
// short English description (for logs, never shown as it is) when the address
// or a header is not accepted, or no reply arrived: no network, name lookup,
// refused connection, TLS failure, or the limit reached before the reply
// began.
std::expected<FetchReply, std::string> fetch(const FetchAsk& ask);

// The parts of an address fetch accepts: "https://HOST[:PORT]/PATH", or plain
// "http://" to this computer's loopback alone (the tests' stand-in site; no
// one between can read or change that). HOST is letters, digits, dots and
// hyphens, or "[::1]"; user names, back-slashes, blanks and control characters
// are refused, so that the host the rule checks is the host that is asked.
// Whether a header can be sent as it is: a name of visible ASCII characters
// other than ":", and a value without CR, LF or NUL. A line break inside a
// value would end the header there and add lines of the sender's choosing to
// the request.
bool headerAccepted(std::string_view name, std::string_view value);

struct URLParts {
  bool secure = true;
  std::string host;  // without the brackets of [::1]
  int port = 443;
  std::string path;  // from the first "/", query included; "/" when absent
};
std::optional<URLParts> splitURL(std::string_view url);

}  // namespace platform
