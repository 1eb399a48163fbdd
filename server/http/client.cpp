/*
 * Sends one HTTP/1.1 request over a new TCP connection and collects the reply, blocking the caller
 * meanwhile. Connect, write and reads run one after another through await on a private io_context.
 * An error before the reply's header is complete leaves ok false; a read error after it keeps the
 * body received so far.
 */
#include "http/client.h"

#include <cstdlib>
#include <limits>

#include "http/asio.h"

namespace http {

ClientReply request(const std::string& address, const std::string& method, const std::string& path,
                    const std::vector<Header>& headers, const std::string& body,
                    std::chrono::milliseconds limit, std::size_t maxBody) {
  ClientReply out;
  size_t colon = address.rfind(':');
  if (colon == std::string::npos) return out;
  error_code ec;
  // Only a numeric address passes, as no name is looked up; atoi gives 0 for text without a
  // number, which the port check refuses.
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

  wire::request<wire::string_body> req{wire::string_to_verb(method), path, 11};
  req.set(wire::field::host, address);
  req.set(wire::field::connection, "close");
  for (const auto& h : headers) req.set(h.name, h.value);
  req.body() = body;
  req.prepare_payload();
  if (await(ioc, [&](auto done) { wire::async_write(stream, req, done); })) return out;

  wire::response_parser<wire::string_body> parser;
  parser.header_limit(kHeaderLimit);
  // The parser would otherwise fail on a long body; the loop ends at maxBody instead.
  parser.body_limit(std::numeric_limits<std::uint64_t>::max());
  beast::flat_buffer buf;
  try {
    for (;;) {
      error_code rec =
          await(ioc, [&](auto done) { wire::async_read_some(stream, buf, parser, done); });
      // Checked before the error, so a header that is already complete still counts.
      if (parser.is_header_done()) {
        out.ok = true;
        out.status = parser.get().result_int();
      }
      if (rec || parser.is_done() || parser.get().body().size() >= maxBody) break;
    }
  } catch (const std::length_error&) {
    // A header line too long for the library: whatever answered is not a
    // copy of this program.
    return {};
  }
  out.body = std::move(parser.get().body());
  // The last read can overshoot maxBody.
  if (out.body.size() > maxBody) out.body.resize(maxBody);
  stream.socket().close(ec);
  return out;
}

}  // namespace http
