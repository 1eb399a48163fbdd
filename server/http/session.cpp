#include "http/session.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace http {
namespace {

constexpr auto kLinger = std::chrono::milliseconds(500);
// How much of a file is read and sent at a time.
constexpr std::uint64_t kFilePiece = 256 << 10;
// How much of a request is read from the connection at a time.
constexpr std::size_t kReadPiece = 64 << 10;
// Beast's parser treats "no limit" as a limit of nothing, so "no limit" is
// written as the largest number.
constexpr std::uint64_t kUnlimited = std::numeric_limits<std::uint64_t>::max();

using RequestParser = wire::request_parser<wire::string_body>;

void fillRequest(Request& req, const wire::request<wire::string_body>& msg) {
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
  wire::response<wire::buffer_body> res{static_cast<wire::status>(rep.status), version};
  for (auto& h : rep.headers) res.set(h.name, h.value);
  FileBody& part = *rep.file;
  res.content_length(part.length);
  res.keep_alive(keepAlive);
  res.body().data = nullptr;
  res.body().more = true;
  wire::response_serializer<wire::buffer_body> sr{res};
  error_code ec;
  wire::write_header(stream, sr, ec);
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
    wire::write(stream, sr, ec);
    if (ec && ec != wire::error::need_buffer) return false;
    left -= static_cast<std::uint64_t>(n);
  }
  res.body().data = nullptr;
  res.body().more = false;
  wire::write(stream, sr, ec);
  return !ec;
}

// False when the reply could not be sent whole.
bool writeReply(beast::tcp_stream& stream, Reply& rep, unsigned version, bool keepAlive,
                bool head) {
  if (rep.file) return writeFileReply(stream, rep, version, keepAlive, head);
  wire::response<wire::string_body> res{static_cast<wire::status>(rep.status), version};
  for (auto& h : rep.headers) res.set(h.name, h.value);
  res.body() = std::move(rep.body);
  res.keep_alive(keepAlive);
  // A 304 tells nothing about the length of the file it stands for.
  if (rep.status != 304) res.prepare_payload();
  error_code ec;
  wire::serializer<false, wire::string_body> sr{res};
  if (head)
    wire::write_header(stream, sr, ec);
  else
    wire::write(stream, sr, ec);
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

// A reply the server makes itself, sent before the connection is closed.
void refuse(asio::io_context& ioc, beast::tcp_stream& stream, int status, std::string_view text) {
  Reply bad = plainText(status, text);
  writeReply(stream, bad, 11, false, false);
  closeGently(ioc, stream);
}

bool isQuietEnd(const error_code& ec) {
  return ec == beast::error::timeout || ec == wire::error::end_of_stream ||
         ec == asio::error::eof || ec == asio::error::connection_reset;
}

enum class HeaderRead { ok, ended, tooLarge, bad };

HeaderRead readHeader(asio::io_context& ioc, beast::tcp_stream& stream, beast::flat_buffer& buf,
                      RequestParser& parser) {
  error_code ec;
  try {
    ec = await(ioc, [&](auto done) { wire::async_read_header(stream, buf, parser, done); });
  } catch (const std::length_error&) {
    // The library keeps each header line in a 16-bit length and throws on
    // a longer one, well below the header limit.
    return HeaderRead::tooLarge;
  }
  if (!ec) return HeaderRead::ok;
  if (isQuietEnd(ec)) return HeaderRead::ended;
  if (ec == wire::error::header_limit) return HeaderRead::tooLarge;
  return HeaderRead::bad;
}

// Serves requests until the connection is to close; may throw.
void serveRequests(asio::io_context& ioc, beast::tcp_stream& stream, const Handler& handler,
                   std::chrono::seconds headerTimeout) {
  beast::flat_buffer buf;
  // Each read takes as much as the buffer has room for; with the default
  // room of 512 bytes a 200 KB body costs hundreds of reads.
  buf.reserve(kReadPiece);
  for (;;) {
    RequestParser parser;
    parser.header_limit(kHeaderLimit);
    parser.body_limit(kUnlimited);
    stream.expires_after(headerTimeout);
    switch (readHeader(ioc, stream, buf, parser)) {
      case HeaderRead::ok:
        break;
      case HeaderRead::ended:
        return;
      case HeaderRead::tooLarge:
        return refuse(ioc, stream, 431, "431 request header fields too large");
      case HeaderRead::bad:
        return refuse(ioc, stream, 400, "400 Bad Request");
    }
    stream.expires_never();

    Request req;
    fillRequest(req, parser.get());
    BodyReader reader(ioc, stream, buf, parser);
    req.readBody = std::ref(reader);
    Reply rep;
    try {
      rep = handler(req);
    } catch (...) {
      return refuse(ioc, stream, 500, "500 internal error");
    }
    req.body();  // a body nobody read is read and dropped, to keep the connection usable
    bool keepAlive = parser.get().keep_alive() && !rep.close && !reader.failed();
    bool sent = writeReply(stream, rep, parser.get().version(), keepAlive, req.method == "HEAD");
    if (!keepAlive || !sent) return closeGently(ioc, stream);
  }
}

}  // namespace

bool BodyReader::operator()(std::string& out) {
  if (parser_.is_done()) {
    out = std::move(parser_.get().body());
    return true;
  }
  if (auto length = parser_.content_length(); length && *length > kBodyLimit) {
    failed_ = true;
    return false;
  }
  parser_.body_limit(kBodyLimit);
  if (beast::iequals(parser_.get()[wire::field::expect], "100-continue")) {
    wire::response<wire::empty_body> cont{wire::status::continue_, parser_.get().version()};
    error_code ec;
    wire::write(stream_, cont, ec);
  }
  error_code ec =
      await(ioc_, [&](auto done) { wire::async_read(stream_, buffer_, parser_, done); });
  if (ec) {
    failed_ = true;
    return false;
  }
  out = std::move(parser_.get().body());
  return true;
}

void session(asio::io_context& ioc, tcp::socket socket, const Handler& handler,
             std::chrono::seconds headerTimeout) {
  beast::tcp_stream stream(std::move(socket));
  try {
    serveRequests(ioc, stream, handler, headerTimeout);
  } catch (...) {
    // Out of memory in the middle of a reply, or a library throw: this
    // connection ends and nothing else does.
    error_code ec;
    stream.socket().close(ec);
  }
}

}  // namespace http
