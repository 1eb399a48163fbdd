// Boost.Asio and Beast as the HTTP layer uses them, for its own sources only:
// nothing outside http/ includes this.
#pragma once

// Asio's coroutine header needs std::exchange before it is seen.
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cstdint>

namespace http {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace wire = boost::beast::http;
using tcp = asio::ip::tcp;
using beast::error_code;

// The largest request or reply header, all lines together.
constexpr std::uint32_t kHeaderLimit = 1 << 20;

// Runs one asynchronous operation on a connection's own context and waits
// for it; the stream's deadline (if any) cuts it short.
template <class Start>
error_code await(asio::io_context& ioc, Start start) {
  error_code result;
  start([&result](error_code ec, std::size_t) { result = ec; });
  ioc.restart();
  ioc.run();
  return result;
}

inline std::string_view text(beast::string_view s) { return {s.data(), s.size()}; }

}  // namespace http
