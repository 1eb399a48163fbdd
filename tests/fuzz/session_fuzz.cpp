// One connection of the server fed arbitrary bytes: http::session serves them
// over a connected socket pair with a small handler, and must return, having
// closed the connection, with nothing but HTTP replies sent.
#include "http/session.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "common/json.h"
#include "fuzz_check.h"
#include "http/sendfile.h"

namespace {

namespace fs = std::filesystem;
using fuzz::require;

fs::path served;  // the file behind "/file": ranges and conditions reach sendFile

// "/throw" throws, "/file" is a file, "/close" closes after its reply, "/json"
// reads its body as a record; any other request with a body answers its length.
http::Reply handle(http::Request& req) {
  if (req.path == "/throw") throw std::runtime_error("route failed");
  if (req.path == "/file") return http::sendFile(req, served, "text/plain", {});
  if (req.path == "/close") {
    http::Reply rep = http::plainText(200, "bye");
    rep.close = true;
    return rep;
  }
  const std::string* body = req.body();
  if (!body) return http::plainText(400, "unreadable");
  if (req.path == "/json") {
    std::string name;
    const common::Member members[] = {{"name", &name}};
    return http::plainText(common::parseRecord(*body, members) ? 200 : 400, name);
  }
  return http::plainText(200, std::to_string(body->size()));
}

// The client's side: sends the bytes, then ends its sending, and reads until
// the server closes. Returns the start of what came back.
std::string converse(int fd, std::string_view bytes) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  std::string got;
  bool sending = true;
  auto endSending = [&] {
    shutdown(fd, SHUT_WR);
    sending = false;
  };
  if (bytes.empty()) endSending();
  for (;;) {
    pollfd p{fd, static_cast<short>(POLLIN | (sending ? POLLOUT : 0)), 0};
    poll(&p, 1, -1);
    if (sending && (p.revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n > 0) bytes.remove_prefix(static_cast<size_t>(n));
      if ((n < 0 && errno != EAGAIN) || bytes.empty()) endSending();
    }
    if (p.revents & (POLLIN | POLLERR | POLLHUP)) {
      char piece[16384];
      ssize_t n = recv(fd, piece, sizeof piece, 0);
      if (n == 0 || (n < 0 && errno != EAGAIN)) return got;
      if (n > 0 && got.size() < (1u << 20)) got.append(piece, static_cast<size_t>(n));
    }
  }
}

// One thread for the client's side of every run: making a thread for each
// run would cost more than the run itself.
class Client {
 public:
  Client() {
    std::thread([this] { loop(); }).detach();
  }

  // Starts a conversation on fd; finish() waits for its end and gives what
  // came back.
  void start(int fd, std::string_view bytes) {
    std::lock_guard lock(mutex_);
    fd_ = fd;
    bytes_ = bytes;
    busy_ = true;
    changed_.notify_all();
  }
  std::string finish() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !busy_; });
    return std::move(replies_);
  }

 private:
  void loop() {
    for (;;) {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return busy_; });
      lock.unlock();
      std::string got = converse(fd_, bytes_);
      lock.lock();
      replies_ = std::move(got);
      busy_ = false;
      changed_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  int fd_ = -1;
  std::string_view bytes_;
  bool busy_ = false;
  std::string replies_;
};

Client* client;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fs::path dir = fs::temp_directory_path() / ("melvora-fuzz-session-" + std::to_string(getpid()));
  fs::create_directories(dir);
  served = dir / "served.txt";
  std::ofstream(served, std::ios::binary) << std::string(1000, 'x');
  client = new Client;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  int fds[2];
  require(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0, "a socket pair");
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  client->start(fds[1], bytes);
  {
    boost::asio::io_context ioc(1);
    boost::asio::ip::tcp::socket socket(ioc);
    socket.assign(boost::asio::ip::tcp::v4(), fds[0]);
    http::session(ioc, std::move(socket), handle, std::chrono::seconds(5));
  }
  // The client reads until the server's end is closed, so its end is the
  // check that the session closed its connection.
  std::string replies = client->finish();
  close(fds[1]);
  require(replies.empty() || replies.starts_with("HTTP/"), "only HTTP replies are sent");
  return 0;
}
