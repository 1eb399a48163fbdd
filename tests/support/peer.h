// A scripted HTTP peer on 127.0.0.1 for the tests of the outgoing client, on
// both systems. It takes one connection, reads the request whole (header and
// a Content-Length body), keeps it, and then plays its script: pieces of
// bytes to send, each after a pause, and finally closes. It stops by itself
// when the script ends; destroying it waits for that.
#pragma once

#include <utility>  // before Asio (GCC 12)

#include <boost/asio.hpp>
#include <cctype>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace peer {
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

struct Step {
  std::chrono::milliseconds pause{0};
  std::string bytes;
};

// The request as it arrived.
struct Asked {
  bool came = false;
  std::string line;                  // "GET /path HTTP/1.1"
  std::vector<std::string> headers;  // "Name: value", in the order sent
  std::string body;

  // The value of the first header of that name (any case), or "(none)".
  std::string header(std::string_view name) const {
    for (const auto& h : headers) {
      if (h.size() <= name.size() || h[name.size()] != ':') continue;
      bool same = true;
      for (size_t i = 0; i < name.size(); ++i)
        same = same && std::tolower(static_cast<unsigned char>(h[i])) ==
                           std::tolower(static_cast<unsigned char>(name[i]));
      if (same) return h.substr(h.find_first_not_of(' ', name.size() + 1));
    }
    return "(none)";
  }
};

class Peer {
 public:
  explicit Peer(std::vector<Step> script, bool readFirst = true)
      : readFirst_(readFirst),
        acceptor_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
    port_ = acceptor_.local_endpoint().port();
    done_ = std::async(std::launch::async, [this, script = std::move(script)] {
              return play(script);
            }).share();
  }
  ~Peer() {
    // A peer nobody called is woken by calling it.
    if (done_.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
      wake();
      done_.wait();
    }
  }

  // Calls the peer and hangs up at once: a peer that nobody called then
  // plays its script to an empty request (`came` false). Harmless once the
  // peer has taken its one connection.
  void wake() {
    boost::system::error_code ec;
    tcp::socket s(io_);
    s.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port_), ec);
  }

  int port() const { return port_; }
  std::string url(std::string_view path = "/", std::string_view scheme = "http") const {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_) + std::string(path);
  }
  // Waits for the script to end and gives the request.
  Asked asked() { return done_.get(); }

 private:
  Asked play(const std::vector<Step>& script) {
    Asked got;
    boost::system::error_code ec;
    tcp::socket s(io_);
    acceptor_.accept(s, ec);
    if (ec) return got;
    if (readFirst_) got = readRequest(s);
    for (const Step& step : script) {
      std::this_thread::sleep_for(step.pause);
      asio::write(s, asio::buffer(step.bytes), ec);
      if (ec) break;
    }
    s.shutdown(tcp::socket::shutdown_send, ec);
    s.close(ec);
    return got;
  }

  static Asked readRequest(tcp::socket& s) {
    Asked got;
    boost::system::error_code ec;
    std::string in;
    asio::read_until(s, asio::dynamic_buffer(in), "\r\n\r\n", ec);
    size_t end = in.find("\r\n\r\n");
    if (end == std::string::npos) return got;
    got.came = true;
    std::string head = in.substr(0, end);
    in.erase(0, end + 4);
    for (size_t at = 0; at <= head.size();) {
      size_t eol = head.find("\r\n", at);
      if (eol == std::string::npos) eol = head.size();
      (got.line.empty() ? got.line : got.headers.emplace_back()) = head.substr(at, eol - at);
      at = eol + 2;
    }
    std::string length = got.header("Content-Length");
    size_t want = length == "(none)" ? 0 : std::stoul(length);
    if (in.size() < want)
      asio::read(s, asio::dynamic_buffer(in), asio::transfer_exactly(want - in.size()), ec);
    got.body = in.substr(0, want);
    return got;
  }

  bool readFirst_;
  asio::io_context io_;
  tcp::acceptor acceptor_;
  int port_ = 0;
  std::shared_future<Asked> done_;
};

}  // namespace peer
