#include "makersite/server.h"

// Asio's coroutine header needs std::exchange before it is seen.
#include <utility>

#include <atomic>
#include <boost/asio.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <csignal>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include "makersite/messages.h"
#include "makersite/reply.h"

namespace site {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace wire = boost::beast::http;
using tcp = asio::ip::tcp;
using asio::awaitable;
using asio::use_awaitable;
using beast::error_code;

// The largest request header, all lines together.
constexpr std::uint32_t kHeaderLimit = 16 << 10;
// How long a closing connection still reads what the client sends, so that
// unread request bytes do not turn the close into a reset that would destroy
// the reply on its way; and how much it reads at most.
constexpr auto kLinger = std::chrono::milliseconds(1500);
constexpr std::size_t kLingerBytes = 4 << 20;

using RequestParser = wire::request_parser<wire::string_body>;

std::string_view text(beast::string_view s) { return {s.data(), s.size()}; }

// A connection's socket and its deadline. The deadline's handler keeps the
// connection alive until it has run, and runs on the connection's thread.
struct Conn : std::enable_shared_from_this<Conn> {
  explicit Conn(tcp::socket s) : sock(std::move(s)), timer(sock.get_executor()) {}
  tcp::socket sock;
  asio::steady_timer timer;
  bool expired = false;
  // Which deadline is current: one that fired just as its operation ended
  // may run after the next was set, and must then do nothing.
  unsigned generation = 0;

  void arm(std::chrono::milliseconds limit) {
    expired = false;
    timer.expires_after(limit);
    timer.async_wait([self = shared_from_this(), mine = ++generation](error_code ec) {
      if (ec || mine != self->generation) return;
      self->expired = true;
      error_code ignored;
      self->sock.cancel(ignored);
    });
  }
  void disarm() {
    ++generation;
    timer.cancel();
  }
};

// Room for one request's body in the shared budget, given back when the
// request is done with, however its connection ends.
struct BodyRoom {
  std::atomic<std::size_t>& total;
  std::size_t held = 0;
  // Sets aside n bytes; false when that would go beyond max.
  bool take(std::size_t n, std::size_t max) {
    std::size_t now = total.load();
    do {
      if (now + n > max) return false;
    } while (!total.compare_exchange_weak(now, now + n));
    held = n;
    return true;
  }
  ~BodyRoom() { total -= held; }
};

wire::response<wire::string_body> toWire(http::Reply& rep, unsigned version, bool keepAlive,
                                         bool head) {
  wire::response<wire::string_body> res{static_cast<wire::status>(rep.status), version};
  for (auto& h : rep.headers) res.set(h.name, h.value);
  std::size_t length = rep.body.size();
  if (!head) res.body() = std::move(rep.body);
  res.keep_alive(keepAlive);
  // A 304 or 204 has no body and says no length.
  if (rep.status != 304 && rep.status != 204) res.content_length(length);
  return res;
}

}  // namespace

std::optional<std::string> clientKey(std::string_view address) {
  error_code ec;
  auto addr = asio::ip::make_address(std::string(address), ec);
  if (ec) return std::nullopt;
  if (addr.is_v4()) return addr.to_string();
  auto v6 = addr.to_v6();
  if (v6.is_v4_mapped()) return asio::ip::make_address_v4(asio::ip::v4_mapped, v6).to_string();
  auto bytes = v6.to_bytes();
  for (std::size_t i = 8; i < bytes.size(); ++i) bytes[i] = 0;
  return asio::ip::address_v6(bytes).to_string() + "/64";
}

struct Server::Impl {
  Impl(ServerSettings s, SiteHooks h) : settings(s), hooks(std::move(h)) {
    for (int i = 0; i < std::max(1, s.threads); ++i)
      contexts.push_back(std::make_unique<asio::io_context>(1));
    acceptor.emplace(*contexts[0]);
    signals.emplace(*contexts[0]);
  }

  ServerSettings settings;
  SiteHooks hooks;
  // One context for each thread of the pool, each running the connections
  // given to it from start to end: no two threads ever share a connection,
  // and none waits on another's queue. The first also accepts.
  std::vector<std::unique_ptr<asio::io_context>> contexts;
  std::optional<tcp::acceptor> acceptor;
  std::optional<asio::signal_set> signals;
  std::size_t nextContext = 0;

  // The bytes of request bodies that connections hold or are reading.
  std::atomic<std::size_t> bodyBytes{0};

  std::mutex countLock;
  std::size_t open = 0;
  std::unordered_map<std::string, std::size_t> perAddress;

  // Counts a new connection in; false when a cap is reached.
  bool admit(const std::string& address) {
    std::lock_guard hold(countLock);
    if (open >= settings.maxConnections) return false;
    if (!settings.trustProxy && perAddress[address] >= settings.maxPerAddress) return false;
    ++open;
    ++perAddress[address];
    return true;
  }
  void release(const std::string& address) {
    std::lock_guard hold(countLock);
    --open;
    if (--perAddress[address] == 0) perAddress.erase(address);
  }

  void log(std::string_view method, std::string_view path, int status,
           std::chrono::steady_clock::time_point since) {
    if (!hooks.log) return;
    auto took = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - since);
    hooks.log(method, path, status, took);
  }

  awaitable<bool> send(Conn& c, http::Reply rep, unsigned version, bool keepAlive, bool head) {
    auto res = toWire(rep, version, keepAlive, head);
    error_code ec;
    c.arm(settings.writeTime);
    co_await wire::async_write(c.sock, res, asio::redirect_error(use_awaitable, ec));
    c.disarm();
    co_return !ec;
  }

  // Closes the sending side, then reads and drops what still comes for a
  // moment before closing the socket.
  awaitable<void> closeGently(Conn& c) {
    error_code ec;
    c.sock.shutdown(tcp::socket::shutdown_send, ec);
    c.arm(kLinger);
    std::vector<char> sink(16384);
    std::size_t drained = 0;
    while (drained < kLingerBytes) {
      std::size_t n = co_await c.sock.async_read_some(asio::buffer(sink),
                                                      asio::redirect_error(use_awaitable, ec));
      if (ec) break;
      drained += n;
    }
    c.disarm();
    c.sock.close(ec);
  }

  // A refusal the server makes itself, after which the connection closes.
  awaitable<void> refuse(Conn& c, int status, std::string_view sentence, std::string_view method,
                         std::string_view path, std::chrono::steady_clock::time_point since) {
    http::Reply rep = errorReply(status, sentence);
    if (status == 503) rep.headers.push_back({"Retry-After", "5"});
    co_await send(c, std::move(rep), 11, false, false);
    log(method, path, status, since);
    co_await closeGently(c);
  }

  std::string clientOf(const http::Request& req, const std::string& peer) {
    if (settings.trustProxy && (peer == "127.0.0.1" || peer == "::1")) {
      if (auto real = clientKey(req.header("X-Real-IP"))) return *real;
    }
    return peer;
  }

  awaitable<void> serve(std::shared_ptr<Conn> c, std::string peer) {
    beast::flat_buffer buf;
    for (;;) {
      RequestParser parser;
      parser.header_limit(kHeaderLimit);
      // The body's limit is set once the header tells which route it is for.
      parser.body_limit(std::numeric_limits<std::uint64_t>::max());
      error_code ec;
      c->arm(settings.headerTime);
      co_await wire::async_read_header(c->sock, buf, parser,
                                       asio::redirect_error(use_awaitable, ec));
      c->disarm();
      auto since = std::chrono::steady_clock::now();
      if (ec) {
        bool begun = buf.size() > 0 || parser.got_some();
        if (c->expired && begun)
          co_return co_await refuse(*c, 408, messages::kTooSlow, "-", "-", since);
        if (ec == wire::error::header_limit)
          co_return co_await refuse(*c, 431, messages::kBadRequest, "-", "-", since);
        if (begun && !c->expired && ec != wire::error::end_of_stream && ec != asio::error::eof &&
            ec != asio::error::connection_reset)
          co_return co_await refuse(*c, 400, messages::kBadRequest, "-", "-", since);
        co_return co_await closeGently(*c);
      }

      auto& msg = parser.get();
      http::Request req;
      req.method = std::string(text(msg.method_string()));
      req.target = std::string(text(msg.target()));
      std::size_t q = req.target.find('?');
      req.path = req.target.substr(0, q);
      req.query = q == std::string::npos ? std::string() : req.target.substr(q + 1);
      for (const auto& f : msg)
        req.headers.push_back({std::string(text(f.name_string())), std::string(text(f.value()))});

      std::size_t limit = hooks.bodyLimit(req);
      BodyRoom room{bodyBytes};
      if (!parser.is_done()) {
        auto length = parser.content_length();
        if (length && *length > limit)
          co_return co_await refuse(*c, 413, messages::kTooLarge, req.method, req.path, since);
        if (!room.take(length ? static_cast<std::size_t>(*length) : limit, settings.maxBodyBytes))
          co_return co_await refuse(*c, 503, messages::kBusy, req.method, req.path, since);
        parser.body_limit(limit);
        if (beast::iequals(msg[wire::field::expect], "100-continue")) {
          wire::response<wire::empty_body> cont{wire::status::continue_, msg.version()};
          c->arm(settings.writeTime);
          co_await wire::async_write(c->sock, cont, asio::redirect_error(use_awaitable, ec));
          c->disarm();
          if (ec) co_return co_await closeGently(*c);
        }
        c->arm(settings.bodyTime);
        co_await wire::async_read(c->sock, buf, parser, asio::redirect_error(use_awaitable, ec));
        c->disarm();
        if (ec == wire::error::body_limit)
          co_return co_await refuse(*c, 413, messages::kTooLarge, req.method, req.path, since);
        if (ec && c->expired)
          co_return co_await refuse(*c, 408, messages::kTooSlow, req.method, req.path, since);
        if (ec == wire::error::end_of_stream || ec == asio::error::eof ||
            ec == asio::error::connection_reset)
          co_return co_await closeGently(*c);
        if (ec)
          co_return co_await refuse(*c, 400, messages::kBadRequest, req.method, req.path, since);
      }
      req.readBody = [body = std::move(msg.body())](std::string& out) mutable {
        out = std::move(body);
        return true;
      };

      http::Reply rep;
      bool failed = false;
      try {
        rep = hooks.handle(req, clientOf(req, peer));
      } catch (...) {
        failed = true;
      }
      req.readBody = nullptr;  // the body is no longer needed
      if (failed)
        co_return co_await refuse(*c, 500, messages::kStoreFailed, req.method, req.path, since);
      bool keepAlive = msg.keep_alive() && !rep.close;
      int status = rep.status;
      bool sent = co_await send(*c, std::move(rep), msg.version(), keepAlive, req.method == "HEAD");
      log(req.method, req.path, status, since);
      if (!sent || !keepAlive) co_return co_await closeGently(*c);
    }
  }

  awaitable<void> session(tcp::socket sock, std::string peer) {
    auto c = std::make_shared<Conn>(std::move(sock));
    try {
      co_await serve(c, peer);
    } catch (...) {
      // Out of memory, or a library throw: this connection ends, nothing else.
      error_code ec;
      c->sock.close(ec);
    }
    c->timer.cancel();
    release(peer);
  }

  awaitable<void> turnAway(tcp::socket sock) {
    auto c = std::make_shared<Conn>(std::move(sock));
    try {
      co_await refuse(*c, 503, messages::kBusy, "-", "-", std::chrono::steady_clock::now());
    } catch (...) {
    }
    c->timer.cancel();
  }

  awaitable<void> acceptLoop() {
    auto pause = std::chrono::milliseconds(5);
    for (;;) {
      error_code ec;
      auto& home = *contexts[nextContext++ % contexts.size()];
      tcp::socket sock = co_await acceptor->async_accept(home.get_executor(),
                                                         asio::redirect_error(use_awaitable, ec));
      if (ec == asio::error::operation_aborted || !acceptor->is_open()) co_return;
      if (ec) {
        // Out of descriptors or similar: wait a little longer each time.
        asio::steady_timer wait(*contexts[0], pause);
        co_await wait.async_wait(asio::redirect_error(use_awaitable, ec));
        pause = std::min(pause * 2, std::chrono::milliseconds(1000));
        continue;
      }
      pause = std::chrono::milliseconds(5);
      error_code peerError;
      auto endpoint = sock.remote_endpoint(peerError);
      if (peerError) continue;
      std::string peer = clientKey(endpoint.address().to_string()).value_or("?");
      if (admit(peer))
        asio::co_spawn(home, session(std::move(sock), peer), asio::detached);
      else
        asio::co_spawn(home, turnAway(std::move(sock)), asio::detached);
    }
  }
};

Server::Server(ServerSettings settings, SiteHooks hooks)
    : impl_(std::make_unique<Impl>(settings, std::move(hooks))) {}
Server::~Server() = default;

std::expected<int, std::string> Server::listen(const std::string& host, int port) {
  error_code ec;
  auto addr = asio::ip::make_address(host, ec);
  if (ec) return std::unexpected("not an address: " + host);
  if (port < 0 || port > 65535) return std::unexpected("not a port: " + std::to_string(port));
  tcp::endpoint ep(addr, static_cast<unsigned short>(port));
  auto& a = *impl_->acceptor;
  a.open(ep.protocol(), ec);
  if (!ec) a.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) a.bind(ep, ec);
  if (!ec) a.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return std::unexpected(ec.message());
  return a.local_endpoint().port();
}

void Server::run() {
  Impl& s = *impl_;
  s.signals->add(SIGINT);
  s.signals->add(SIGTERM);
  s.signals->add(SIGHUP);
  std::function<void(error_code, int)> onSignal = [&](error_code ec, int sig) {
    if (ec) return;
    if (sig == SIGHUP) {
      if (s.hooks.reload) s.hooks.reload();
      s.signals->async_wait(onSignal);
      return;
    }
    stop();
  };
  s.signals->async_wait(onSignal);
  // Several accepts wait at once, so that a burst of new connections is
  // taken in without a round trip per connection.
  for (int i = 0; i < 4; ++i) asio::co_spawn(*s.contexts[0], s.acceptLoop(), asio::detached);
  // Each context has work to wait for until it is stopped.
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> work;
  for (auto& c : s.contexts) work.push_back(asio::make_work_guard(*c));
  std::vector<std::thread> pool;
  for (std::size_t i = 1; i < s.contexts.size(); ++i)
    pool.emplace_back([&s, i] { s.contexts[i]->run(); });
  s.contexts[0]->run();
  for (auto& t : pool) t.join();
}

void Server::stop() {
  asio::post(*impl_->contexts[0], [this] {
    error_code ec;
    impl_->acceptor->close(ec);
    impl_->signals->cancel(ec);
    for (auto& c : impl_->contexts) c->stop();
  });
}

}  // namespace site
