#include "service/http.h"

// Asio's coroutine header needs std::exchange before it is seen.
#include <utility>

#include <algorithm>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <limits>
#include <thread>

#include "platform/platform.h"

namespace service {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using beast::error_code;

namespace {

constexpr std::uint32_t kHeaderLimit = 1 << 20;
constexpr auto kLinger = std::chrono::milliseconds(500);
// How much of a file is read and sent at a time.
constexpr std::uint64_t kFilePiece = 256 << 10;
// How much of a request is read from the connection at a time.
constexpr std::size_t kReadPiece = 64 << 10;
// Beast's parser treats "no limit" as a limit of nothing, so "no limit" is
// written as the largest number.
constexpr std::uint64_t kUnlimited = std::numeric_limits<std::uint64_t>::max();

bool sameName(std::string_view a, std::string_view b) {
  return beast::iequals(beast::string_view(a.data(), a.size()),
                        beast::string_view(b.data(), b.size()));
}

// Runs one asynchronous operation on the connection's own context and waits
// for it; the stream's deadline (if any) cuts it short.
template <class Start>
error_code await(asio::io_context& ioc, Start start) {
  error_code result;
  start([&result](error_code ec, std::size_t) { result = ec; });
  ioc.restart();
  ioc.run();
  return result;
}

std::string_view text(beast::string_view s) { return {s.data(), s.size()}; }

void fillRequest(Request& req, const http::request<http::string_body>& msg) {
  req.method = std::string(text(msg.method_string()));
  req.target = std::string(text(msg.target()));
  size_t q = req.target.find('?');
  req.path = req.target.substr(0, q);
  req.query = q == std::string::npos ? std::string() : req.target.substr(q + 1);
  for (const auto& f : msg)
    req.headers.push_back({std::string(text(f.name_string())), std::string(text(f.value()))});
}

// Sends the header and then the file part in pieces. False when the part
// could not be sent whole: its length was promised, so the connection must
// close.
bool writeFileReply(beast::tcp_stream& stream, Reply& rep, unsigned version, bool keepAlive,
                    bool head) {
  http::response<http::buffer_body> res{static_cast<http::status>(rep.status), version};
  for (auto& h : rep.headers) res.set(h.name, h.value);
  FileBody& part = *rep.file;
  res.content_length(part.length);
  res.keep_alive(keepAlive);
  res.body().data = nullptr;
  res.body().more = true;
  http::response_serializer<http::buffer_body> sr{res};
  error_code ec;
  http::write_header(stream, sr, ec);
  if (ec) return false;
  if (head) return true;
  std::istream& in = *part.stream;
  in.seekg(static_cast<std::streamoff>(part.offset));
  std::vector<char> piece(kFilePiece);
  for (std::uint64_t left = part.length; left > 0;) {
    auto n = static_cast<std::streamsize>(std::min<std::uint64_t>(left, kFilePiece));
    if (!in.read(piece.data(), n)) return false;
    res.body().data = piece.data();
    res.body().size = static_cast<std::size_t>(n);
    http::write(stream, sr, ec);
    if (ec && ec != http::error::need_buffer) return false;
    left -= static_cast<std::uint64_t>(n);
  }
  res.body().data = nullptr;
  res.body().more = false;
  http::write(stream, sr, ec);
  return !ec;
}

// False when the reply could not be sent whole.
bool writeReply(beast::tcp_stream& stream, Reply& rep, unsigned version, bool keepAlive,
                bool head) {
  if (rep.file) return writeFileReply(stream, rep, version, keepAlive, head);
  http::response<http::string_body> res{static_cast<http::status>(rep.status), version};
  for (auto& h : rep.headers) res.set(h.name, h.value);
  res.body() = std::move(rep.body);
  res.keep_alive(keepAlive);
  // A 304 tells nothing about the length of the file it stands for.
  if (rep.status != 304) res.prepare_payload();
  error_code ec;
  http::serializer<false, http::string_body> sr{res};
  if (head)
    http::write_header(stream, sr, ec);
  else
    http::write(stream, sr, ec);
  return !ec;
}

// Closes our side for sending and reads what the client still sends for a
// moment, so that unread request bytes do not turn our close into a reset
// that would destroy the reply on its way.
void closeGently(asio::io_context& ioc, beast::tcp_stream& stream) {
  error_code ec;
  stream.socket().shutdown(tcp::socket::shutdown_send, ec);
  stream.expires_after(kLinger);
  char sink[16384];
  while (!await(ioc, [&](auto done) { stream.async_read_some(asio::buffer(sink), done); })) {
  }
  stream.socket().close(ec);
}

void session(asio::io_context& ioc, tcp::socket sock, const Handler& handler,
             std::chrono::seconds headerTimeout) {
  beast::tcp_stream stream(std::move(sock));
  beast::flat_buffer buf;
  // Each read takes as much as the buffer has room for; with the default
  // room of 512 bytes a 200 KB body costs hundreds of reads.
  buf.reserve(kReadPiece);
  for (;;) {
    http::request_parser<http::string_body> parser;
    parser.header_limit(kHeaderLimit);
    parser.body_limit(kUnlimited);
    stream.expires_after(headerTimeout);
    error_code ec =
        await(ioc, [&](auto done) { http::async_read_header(stream, buf, parser, done); });
    if (ec) {
      if (ec != beast::error::timeout && ec != http::error::end_of_stream &&
          ec != asio::error::eof && ec != asio::error::connection_reset) {
        Reply bad{400, {{"Content-Type", "text/plain; charset=utf-8"}}, "400 Bad Request\n"};
        writeReply(stream, bad, 11, false, false);
        closeGently(ioc, stream);
      }
      return;
    }
    stream.expires_never();

    Request req;
    fillRequest(req, parser.get());
    bool bodyFailed = false;
    req.readBody = [&](std::string& out) {
      if (parser.is_done()) {
        out = std::move(parser.get().body());
        return true;
      }
      if (auto length = parser.content_length(); length && *length > kBodyLimit) {
        bodyFailed = true;
        return false;
      }
      parser.body_limit(kBodyLimit);
      if (beast::iequals(parser.get()[http::field::expect], "100-continue")) {
        http::response<http::empty_body> cont{http::status::continue_, parser.get().version()};
        error_code wec;
        http::write(stream, cont, wec);
      }
      error_code rec = await(ioc, [&](auto done) { http::async_read(stream, buf, parser, done); });
      if (rec) {
        bodyFailed = true;
        return false;
      }
      out = std::move(parser.get().body());
      return true;
    };

    Reply rep = handler(req);
    req.body();  // a body nobody read is read and dropped, to keep the connection usable
    bool keepAlive = parser.get().keep_alive() && !rep.close && !bodyFailed;
    bool sent = writeReply(stream, rep, parser.get().version(), keepAlive, req.method == "HEAD");
    if (!keepAlive || !sent) {
      closeGently(ioc, stream);
      return;
    }
  }
}

bool transientAcceptError(const error_code& ec) {
  return ec == asio::error::connection_aborted || ec == asio::error::no_descriptors ||
         ec == asio::error::no_buffer_space || ec == asio::error::no_memory ||
         ec == asio::error::interrupted || ec == asio::error::try_again;
}

}  // namespace

std::string_view Request::header(std::string_view name) const {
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
    bodyTried_ = true;
    bodyOk_ = readBody ? readBody(body_) : true;
  }
  return bodyOk_ ? &body_ : nullptr;
}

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
  auto shared = std::make_shared<Handler>(handler);
  auto pause = std::chrono::milliseconds(5);
  for (;;) {
    auto ioc = std::make_shared<asio::io_context>(1);
    tcp::socket sock(*ioc);
    error_code ec;
    listener.impl->acceptor.accept(sock, ec);
    if (ec) {
      if (!transientAcceptError(ec)) return;
      // Out of descriptors or similar: wait a little longer each time.
      std::this_thread::sleep_for(pause);
      pause = std::min(pause * 2, std::chrono::milliseconds(1000));
      continue;
    }
    pause = std::chrono::milliseconds(5);
    std::thread([ioc, sock = std::move(sock), shared, headerTimeout]() mutable {
      session(*ioc, std::move(sock), *shared, headerTimeout);
    }).detach();
  }
}

ClientReply request(const std::string& address, const std::string& method, const std::string& path,
                    const std::vector<Header>& headers, const std::string& body,
                    std::chrono::milliseconds limit, std::size_t maxBody) {
  ClientReply out;
  size_t colon = address.rfind(':');
  if (colon == std::string::npos) return out;
  error_code ec;
  auto addr = asio::ip::make_address(address.substr(0, colon), ec);
  int port = std::atoi(address.c_str() + colon + 1);
  if (ec || port <= 0 || port > 65535) return out;

  asio::io_context ioc;
  beast::tcp_stream stream(ioc);
  // One deadline for the whole exchange: it is a point in time, and every
  // operation below runs against it.
  stream.expires_after(limit);
  tcp::endpoint ep(addr, static_cast<unsigned short>(port));
  if (await(ioc, [&](auto done) {
        stream.async_connect(ep, [done](error_code e) mutable { done(e, 0); });
      }))
    return out;

  http::request<http::string_body> req{http::string_to_verb(method), path, 11};
  req.set(http::field::host, address);
  req.set(http::field::connection, "close");
  for (const auto& h : headers) req.set(h.name, h.value);
  req.body() = body;
  req.prepare_payload();
  if (await(ioc, [&](auto done) { http::async_write(stream, req, done); })) return out;

  http::response_parser<http::string_body> parser;
  parser.header_limit(kHeaderLimit);
  parser.body_limit(kUnlimited);
  beast::flat_buffer buf;
  for (;;) {
    error_code rec =
        await(ioc, [&](auto done) { http::async_read_some(stream, buf, parser, done); });
    if (parser.is_header_done()) {
      out.ok = true;
      out.status = parser.get().result_int();
    }
    if (rec || parser.is_done() || parser.get().body().size() >= maxBody) break;
  }
  out.body = std::move(parser.get().body());
  if (out.body.size() > maxBody) out.body.resize(maxBody);
  stream.socket().close(ec);
  return out;
}

}  // namespace service
