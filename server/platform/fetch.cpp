// The address rule shared by both systems' fetch.
#include "platform/fetch.h"

namespace platform {
namespace {

// The ASCII ranges are spelled out, so the locale has no say. With "@", "%" and "[" left out,
// splitURL refuses a user name or an escaped host.
bool hostChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-';
}

bool loopback(std::string_view host) {
  return host == "127.0.0.1" || host == "::1" || host == "localhost";
}

}  // namespace

bool headerAccepted(std::string_view name, std::string_view value) {
  if (name.empty()) return false;
  for (char c : name) {
    // Bytes from 0x80 up would be negative where char is signed; unsigned, they fail the range
    // test.
    auto u = static_cast<unsigned char>(c);
    if (u <= ' ' || u >= 0x7f || c == ':') return false;
  }
  // The length 3 keeps the NUL in the set; without it the view would end after "\r\n".
  return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

std::optional<URLParts> splitURL(std::string_view url) {
  for (char c : url)
    if (static_cast<unsigned char>(c) <= ' ' || c == '\x7f' || c == '\\') return std::nullopt;
  URLParts parts;
  if (url.starts_with("https://")) {
    url.remove_prefix(8);
  } else if (url.starts_with("http://")) {
    url.remove_prefix(7);
    parts.secure = false;
    parts.port = 80;
  } else {
    return std::nullopt;
  }
  size_t end = url.find_first_of("/?#");
  std::string_view authority = url.substr(0, end);
  std::string_view rest = end == std::string_view::npos ? "" : url.substr(end);
  rest = rest.substr(0, rest.find('#'));
  parts.path.assign(rest.data(), rest.size());
  if (!parts.path.starts_with('/')) parts.path.insert(0, 1, '/');

  std::string_view host = authority, port;
  if (authority.starts_with("[::1]")) {
    host = "::1";
    port = authority.substr(5);
  } else if (size_t colon = authority.find(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    // The colon stays in port, so "host:" is refused below while "host" keeps the scheme's
    // default.
    port = authority.substr(colon);
  }
  if (host.empty() || host.front() == '.' || host.front() == '-') return std::nullopt;
  if (host != "::1")
    for (char c : host)
      if (!hostChar(c)) return std::nullopt;
  if (!port.empty()) {
    // A colon and at most five digits: n cannot pass 99999, so the int does not overflow before
    // the range test.
    if (port.front() != ':' || port.size() < 2 || port.size() > 6) return std::nullopt;
    int n = 0;
    for (char c : port.substr(1)) {
      if (c < '0' || c > '9') return std::nullopt;
      n = n * 10 + (c - '0');
    }
    if (n < 1 || n > 65535) return std::nullopt;
    parts.port = n;
  }
  if (!parts.secure && !loopback(host)) return std::nullopt;
  parts.host = host;
  return parts;
}

}  // namespace platform
