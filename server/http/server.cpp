/*
 * Opens a listening TCP socket, then accepts connections in a loop and hands each to a detached
 * thread that runs session() on an io_context of its own. The acceptor sits in Listener::Impl, so
 * the header needs no asio. listen() has to succeed before serve() can be called, and serve()
 * holds its caller until accepting fails for good.
 */
#include "http/server.h"

#include <algorithm>
#include <system_error>
#include <thread>

#include "http/asio.h"
#include "http/session.h"
#include "platform/platform.h"

namespace http {
namespace {

// Errors that concern one connection or a passing shortage and leave the acceptor usable: serve()
// retries after these and returns on the rest.
bool isTransientAcceptError(const error_code& ec) {
  return ec == asio::error::connection_aborted || ec == asio::error::no_descriptors ||
         ec == asio::error::no_buffer_space || ec == asio::error::no_memory ||
         ec == asio::error::interrupted || ec == asio::error::try_again;
}

}  // namespace

// The acceptor is built on ioc, so ioc must stay declared first.
struct Listener::Impl {
  asio::io_context ioc;
  tcp::acceptor acceptor{ioc};
};

Listener::Listener(std::unique_ptr<Impl> i) : impl(std::move(i)) {}
Listener::Listener(Listener&&) noexcept = default;
Listener& Listener::operator=(Listener&&) noexcept = default;
Listener::~Listener() = default;

int Listener::port() const {
  error_code ec;
  return impl->acceptor.local_endpoint(ec).port();
}

std::optional<Listener> listen(const std::string& host, int port) {
  auto impl = std::make_unique<Listener::Impl>();
  error_code ec;
  auto addr = asio::ip::make_address(host, ec);
  // The port is checked before the cast below, which would wrap it: 65536 would become 0, a
  // request for whichever port is free.
  if (ec || port < 0 || port > 65535) return std::nullopt;
  tcp::endpoint ep(addr, static_cast<unsigned short>(port));
  impl->acceptor.open(ep.protocol(), ec);
  if (ec) return std::nullopt;
  platform::prepareListener(static_cast<std::uintptr_t>(impl->acceptor.native_handle()));
  impl->acceptor.bind(ep, ec);
  if (ec) return std::nullopt;
  impl->acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return std::nullopt;
  return Listener(std::move(impl));
}

void serve(Listener& listener, const Handler& handler, std::chrono::seconds headerTimeout) {
  // All connection threads share this one copy, which lives as long as the last of them, even
  // after serve() returns. The handler is called from several threads at once.
  auto shared = std::make_shared<Handler>(handler);
  auto pause = std::chrono::milliseconds(5);
  for (;;) {
    auto ioc = std::make_shared<asio::io_context>(1);
    tcp::socket sock(*ioc);
    error_code ec;
    listener.impl->acceptor.accept(sock, ec);
    if (ec) {
      if (!isTransientAcceptError(ec)) return;
      // Out of descriptors or similar: wait a little longer each time.
      std::this_thread::sleep_for(pause);
      // Doubles from 5 ms through 640 ms and then stays at 1000; one accepted connection sets it
      // back to 5.
      pause = std::min(pause * 2, std::chrono::milliseconds(1000));
      continue;
    }
    pause = std::chrono::milliseconds(5);
    platform::keepFromChildren(static_cast<std::uintptr_t>(sock.native_handle()));
    try {
      std::thread([ioc, sock = std::move(sock), shared, headerTimeout]() mutable {
        session(*ioc, std::move(sock), *shared, headerTimeout);
      }).detach();
    } catch (const std::system_error&) {
      // No thread to be had: the socket went with the failed thread's work,
      // which closes this one connection.
    }
  }
}

}  // namespace http
