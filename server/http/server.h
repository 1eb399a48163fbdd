// The HTTP server: a listening socket, and serving its connections with a
// thread for each.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "http/message.h"

namespace http {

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
// (another program listens there). The socket is not inherited by programs
// the process starts.
std::optional<Listener> listen(const std::string& host, int port);

// Serves the listener's connections until accepting fails, one thread per
// connection (see session.h for what a connection does). A connection whose
// thread cannot be made is closed and serving goes on.
void serve(Listener& listener, const Handler& handler, std::chrono::seconds headerTimeout);

}  // namespace http
