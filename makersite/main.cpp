// The maker's site: the board service behind the program's remote editing,
// the program's version and announcement files, and the front page.

#include <malloc.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <thread>

#include "makersite/boards.h"
#include "makersite/check.h"
#include "makersite/keys.h"
#include "makersite/options.h"
#include "makersite/routes.h"
#include "makersite/server.h"

namespace {

using namespace site;

constexpr std::int64_t kDay = 86400;
// Boards never written this long after they were made, and boards not read
// for this long, are removed; the sweep runs at start and every hour.
constexpr std::int64_t kUnwrittenAge = kDay;
constexpr std::int64_t kUnreadAge = 180 * kDay;
constexpr auto kSweepEvery = std::chrono::hours(1);

std::int64_t nowSeconds() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

// One line per reply: the time, method, path, status and how long it took.
// Nothing else: no address, no header, no key. Lines are gathered and
// written a batch at a time, at the latest a second after they were made,
// so that writing the log never holds up a reply.
class AccessLog {
 public:
  AccessLog() : thread_([this] { loop(); }) {}
  ~AccessLog() {
    {
      std::lock_guard hold(lock_);
      done_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }

  void line(std::string_view method, std::string_view path, int status,
            std::chrono::microseconds took) {
    char ms[32];
    std::snprintf(ms, sizeof ms, " %.1fms\n", static_cast<double>(took.count()) / 1000);
    std::string out = isoTime(nowSeconds());
    out.append(" ").append(method).append(" ").append(path).append(" ");
    out.append(std::to_string(status)).append(ms);
    std::lock_guard hold(lock_);
    pending_ += out;
    if (pending_.size() > kBatch) wake_.notify_one();
  }

 private:
  static constexpr std::size_t kBatch = 64 << 10;

  void loop() {
    std::unique_lock hold(lock_);
    for (;;) {
      wake_.wait_for(hold, std::chrono::seconds(1),
                     [this] { return done_ || pending_.size() > kBatch; });
      std::string batch;
      batch.swap(pending_);
      bool last = done_;
      hold.unlock();
      std::fwrite(batch.data(), 1, batch.size(), stdout);
      std::fflush(stdout);
      if (last) return;
      hold.lock();
    }
  }

  std::mutex lock_;
  std::condition_variable wake_;
  std::string pending_;
  bool done_ = false;
  std::thread thread_;
};

void trouble(const std::string& what) {
  std::cerr << isoTime(nowSeconds()) << " trouble: " << what << std::endl;
}

// Removes the boards that are no longer used.
void sweep(Store& store) {
  auto gone = store.sweep(nowSeconds(), kUnwrittenAge, kUnreadAge);
  if (!gone)
    trouble("housekeeping: " + gone.error());
  else if (*gone > 0)
    std::cerr << isoTime(nowSeconds()) << " housekeeping removed " << *gone << " boards"
              << std::endl;
}

// Sweeps every hour on a thread of its own, until it goes.
class Housekeeper {
 public:
  explicit Housekeeper(Store& store) : store_(store), thread_([this] { loop(); }) {}
  ~Housekeeper() {
    {
      std::lock_guard hold(lock_);
      done_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }

 private:
  void loop() {
    std::unique_lock hold(lock_);
    while (!wake_.wait_for(hold, kSweepEvery, [this] { return done_; })) sweep(store_);
  }

  Store& store_;
  std::mutex lock_;
  std::condition_variable wake_;
  bool done_ = false;
  std::thread thread_;
};

int checkCommand(const std::filesystem::path& dir) {
  auto problems = checkContent(dir);
  for (const auto& p : problems) std::cout << dir.string() << "/" << p << "\n";
  if (!problems.empty()) return 1;
  std::cout << dir.string() << ": the program's files are fine\n";
  return 0;
}

int serve(const Options& o) {
  auto secret = loadSecret(o.secret);
  if (!secret) {
    std::cerr << "makersite: " << secret.error() << "\n";
    return 1;
  }
  auto files = loadContent(o.content);
  if (!files) {
    for (const auto& p : files.error())
      std::cerr << "makersite: " << o.content.string() << "/" << p << "\n";
    std::cerr << "makersite: the content folder is not served until it passes\n";
    return 1;
  }
  auto store = openStore(o.db, o.server.threads);
  if (!store) {
    std::cerr << "makersite: " << store.error() << "\n";
    return 1;
  }
  Keyring keys(*secret);
  RateLimits limits(o.rates, steadySeconds);
  BoardService boards{**store, keys, limits, nowSeconds, trouble};
  Content content(std::move(*files));
  Site site{boards, content};
  AccessLog log;

  SiteHooks hooks{
      .bodyLimit = bodyLimit,
      .handle = [&](http::Request& req,
                    const std::string& client) { return route(site, req, client); },
      .log = [&](std::string_view m, std::string_view p, int s,
                 std::chrono::microseconds t) { log.line(m, p, s, t); },
      .reload =
          [&] {
            auto fresh = loadContent(o.content);
            if (!fresh) {
              for (const auto& p : fresh.error()) trouble("reload: " + p);
              trouble("reload: the content folder stays as it was");
              return;
            }
            content.replace(std::move(*fresh));
            std::cerr << isoTime(nowSeconds()) << " content reloaded" << std::endl;
          },
  };
  Server server(o.server, std::move(hooks));
  auto port = server.listen(o.host, o.port);
  if (!port) {
    std::cerr << "makersite: cannot listen on " << o.host << ":" << o.port << ": " << port.error()
              << "\n";
    return 1;
  }
  sweep(**store);
  Housekeeper housekeeper(**store);
  std::cerr << "makersite: listening on " << o.host << ":" << *port << std::endl;
  server.run();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Every reply builds and frees a board of tens of kilobytes on one of many
  // threads; left to itself the allocator hands that memory back to the
  // system after each and takes it again, a page-table flush on every core
  // each time. Up to 64 MiB of freed memory is kept for the next reply.
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  std::vector<std::string> args(argv + 1, argv + argc);
  auto options = parseOptions(args);
  if (!options) {
    std::cerr << "makersite: " << options.error() << "\n" << kUsage;
    return 2;
  }
  try {
    return options->check ? checkCommand(options->content) : serve(*options);
  } catch (const std::exception& e) {
    std::cerr << "makersite: " << e.what() << "\n";
    return 1;
  }
}
