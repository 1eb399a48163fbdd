// The site's HTTP server. It faces the internet (behind a reverse proxy that
// ends TLS), so unlike the program's loopback server it runs every
// connection asynchronously on a fixed pool of threads, and bounds what a
// client can hold: a deadline for each request header (idle kept-alive time
// included) and for each body, a limit on each body, and caps on the
// connections open at once from one address and in all.
#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "http/message.h"

namespace site {

struct ServerSettings {
  int threads = 4;
  std::chrono::milliseconds headerTime{10000};  // from the wait to the header's end
  std::chrono::milliseconds bodyTime{30000};    // from the header's end to the body's
  std::chrono::milliseconds writeTime{30000};   // for sending one reply
  std::size_t maxConnections = 20000;
  std::size_t maxPerAddress = 64;
  // The request bodies held in memory at once, all connections together;
  // a body that would go beyond gets 503 before it is read.
  std::size_t maxBodyBytes = 256 << 20;
  // Behind a reverse proxy on this computer: a request that comes from a
  // loopback address and carries X-Real-IP is counted as that address's,
  // and the connection caps are the proxy's to keep (every connection comes
  // from it).
  bool trustProxy = false;
};

struct SiteHooks {
  // The largest body the request may carry, decided from its header.
  std::function<std::size_t(const http::Request&)> bodyLimit;
  // The reply to a request whose body has arrived whole; `client` is the
  // address it counts as (an IPv6 address by its first 64 bits).
  std::function<http::Reply(http::Request&, const std::string& client)> handle;
  // Told of each reply sent: method and path ("-" when no request header
  // was read), status, and the time from the header's end.
  std::function<void(std::string_view method, std::string_view path, int status,
                     std::chrono::microseconds took)>
      log;
  // Called on SIGHUP.
  std::function<void()> reload;
};

class Server {
 public:
  Server(ServerSettings settings, SiteHooks hooks);
  ~Server();

  // Binds host:port (0 for a free one); the port, or the system's words.
  std::expected<int, std::string> listen(const std::string& host, int port);
  // Serves on the pool until SIGINT or SIGTERM, or stop(); the calling
  // thread is one of the pool's.
  void run();
  void stop();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// How a client is counted: an IPv4 address as it is written, an IPv6
// address by its first 64 bits (one household or server holds a whole /64),
// an IPv4 address mapped into IPv6 as the IPv4 address. Nothing when the
// text is not an address.
std::optional<std::string> clientKey(std::string_view address);

}  // namespace site
