// One connection of the server on a real loopback socket: what it answers to
// requests it cannot hold or a route that throws, and that it goes on serving.
#include "http/session.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <thread>

#include "http/client.h"
#include "http/server.h"

namespace {

using namespace std::chrono_literals;

// A server on a port of its own for the whole test program: "/throw" throws,
// "/echo" answers with the body's length, anything else 200 "ok".
class Served : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static auto listener = http::listen("127.0.0.1", 0);
    ASSERT_TRUE(listener);
    address = "127.0.0.1:" + std::to_string(listener->port());
    std::thread([] {
      http::serve(
          *listener,
          [](http::Request& req) -> http::Reply {
            if (req.path == "/throw") throw std::runtime_error("route failed");
            if (req.path == "/echo") {
              const std::string* body = req.body();
              return http::plainText(200, body ? std::to_string(body->size()) : "unreadable");
            }
            return http::plainText(200, "ok");
          },
          10s);
    }).detach();
  }

  // Sends raw bytes and returns everything the server sends back before it
  // closes (or 5 seconds pass).
  static std::string raw(const std::string& bytes) {
    namespace asio = boost::asio;
    asio::io_context ioc;
    asio::ip::tcp::socket sock(ioc);
    auto colon = address.rfind(':');
    sock.connect({asio::ip::make_address("127.0.0.1"),
                  static_cast<unsigned short>(std::stoi(address.substr(colon + 1)))});
    boost::system::error_code ec;
    asio::write(sock, asio::buffer(bytes), ec);
    sock.shutdown(asio::ip::tcp::socket::shutdown_send, ec);
    std::string out;
    char piece[4096];
    for (;;) {
      std::size_t n = sock.read_some(asio::buffer(piece), ec);
      out.append(piece, n);
      if (ec) break;
    }
    return out;
  }

  static bool stillServes() {
    auto r = http::request(address, "GET", "/", {}, "", 5s, 1000);
    return r.ok && r.status == 200 && r.body == "ok\n";
  }

  static inline std::string address;
};

std::string statusLine(const std::string& reply) { return reply.substr(0, reply.find("\r\n")); }

TEST_F(Served, HeadersItCannotHoldGet431AndTheServerGoesOn) {
  struct {
    std::string request;
    const char* status;
  } cases[] = {
      // One line too long for the library (it keeps lines in 16 bits).
      {"GET / HTTP/1.1\r\nHost: x\r\nCookie: " + std::string(70000, 'c') + "\r\n\r\n",
       "HTTP/1.1 431 Request Header Fields Too Large"},
      {"GET / HTTP/1.1\r\nHost: x\r\nX-" + std::string(70000, 'n') + ": v\r\n\r\n",
       "HTTP/1.1 431 Request Header Fields Too Large"},
      // Over the limit of all header lines together.
      {"GET / HTTP/1.1\r\nHost: x\r\n" +
           [] {
             std::string lines;
             for (int i = 0; i < 40; ++i)
               lines += "X-" + std::to_string(i) + ": " + std::string(30000, 'v') + "\r\n";
             return lines;
           }() +
           "\r\n",
       "HTTP/1.1 431 Request Header Fields Too Large"},
      // A long line the library can hold is served.
      {"GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\nCookie: " + std::string(60000, 'c') +
           "\r\n\r\n",
       "HTTP/1.1 200 OK"},
      {"NOT HTTP\r\n\r\n", "HTTP/1.1 400 Bad Request"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(statusLine(raw(c.request)), c.status) << c.request.substr(0, 60);
    EXPECT_TRUE(stillServes());
  }
}

TEST_F(Served, ARouteThatThrowsDropsOnlyItsConnection) {
  std::string reply =
      raw("GET /throw HTTP/1.1\r\nHost: x\r\n\r\nGET / HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(statusLine(reply), "HTTP/1.1 500 Internal Server Error");
  EXPECT_EQ(reply.find("HTTP/1.1 200"), std::string::npos) << "the connection was closed";
  EXPECT_TRUE(stillServes());
}

TEST_F(Served, BodiesAreReadOnAskAndRefusedOverTheLimit) {
  std::string body(100000, 'b');
  auto r = http::request(address, "POST", "/echo", {}, body, 5s, 1000);
  EXPECT_EQ(r.body, "100000\n");
  std::string tooLong =
      "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(http::kBodyLimit + 1) +
      "\r\n\r\nabc";
  std::string reply = raw(tooLong);
  EXPECT_NE(reply.find("unreadable"), std::string::npos) << reply;
  EXPECT_NE(reply.find("Connection: close"), std::string::npos) << reply;
  EXPECT_TRUE(stillServes());
}

TEST_F(Served, MutatedRequestsNeverStopTheServer) {
  // A few thousand requests with bytes flipped, cut or repeated; whatever
  // each gets, the server must answer the next one.
  const std::string seeds[] = {
      "GET /echo?x=1 HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello",
      "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
      "GET / HTTP/1.0\r\nHost: x\r\nRange: bytes=0-1\r\nExpect: 100-continue\r\n\r\n",
  };
  std::mt19937 random(20261219);
  for (int i = 0; i < 3000; ++i) {
    std::string req = seeds[i % 3];
    int edits = 1 + static_cast<int>(random() % 8);
    for (int e = 0; e < edits && !req.empty(); ++e) {
      std::size_t at = random() % req.size();
      switch (random() % 4) {
        case 0:
          req[at] = static_cast<char>(random());
          break;
        case 1:
          req.erase(at, random() % 16);
          break;
        case 2:
          req.insert(at, req.substr(at, random() % 64));
          break;
        default:
          req.insert(at, std::string(random() % 70000, static_cast<char>(random())));
      }
    }
    raw(req);
  }
  EXPECT_TRUE(stillServes());
}

}  // namespace
