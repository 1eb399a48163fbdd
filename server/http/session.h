// One connection of the server, from its first request to its close. Part of
// the HTTP layer's inside; server.h is its public face.
#pragma once

#include <chrono>
#include <string>

#include "http/asio.h"
#include "http/message.h"

namespace http {

// Reads the body of the request whose header the parser holds, on the first
// ask: at most kBodyLimit bytes (a longer Content-Length fails at once),
// after a "100 Continue" when the client waits for one. Each reader serves
// one request and must not outlive the stream, buffer and parser it reads.
class BodyReader {
 public:
  BodyReader(asio::io_context& ioc, beast::tcp_stream& stream, beast::flat_buffer& buffer,
             wire::request_parser<wire::string_body>& parser)
      : ioc_(ioc), stream_(stream), buffer_(buffer), parser_(parser) {}

  // The whole body into out; false when it could not be read whole.
  bool operator()(std::string& out);
  // True once a read has failed: the connection's state is then unknown.
  bool failed() const { return failed_; }

 private:
  asio::io_context& ioc_;
  beast::tcp_stream& stream_;
  beast::flat_buffer& buffer_;
  wire::request_parser<wire::string_body>& parser_;
  bool failed_ = false;
};

// Serves the requests of one connection in turn until it closes. Each
// request's header must arrive within headerTimeout of the moment the
// connection starts waiting for it, and that includes the time a kept-alive
// connection lies idle between requests: on loopback a client that waits
// longer simply connects again. Nothing else is timed. A header the parser
// cannot hold (over the header limit, or one line too long for the library)
// gets 431 and the connection is closed; any other unreadable header 400. A
// handler that throws gets 500 and the connection is closed; nothing thrown
// here leaves this function.
void session(asio::io_context& ioc, tcp::socket socket, const Handler& handler,
             std::chrono::seconds headerTimeout);

}  // namespace http
