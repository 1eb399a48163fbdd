// A fixed set of database connections shared by the request threads: a
// call borrows one and gives it back when its lease ends.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace site {

template <class Conn>
class Pool {
 public:
  class Lease {
   public:
    Lease(Pool& pool, std::unique_ptr<Conn> conn) : pool_(pool), conn_(std::move(conn)) {}
    ~Lease() { pool_.giveBack(std::move(conn_)); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    Conn& operator*() { return *conn_; }
    Conn* operator->() { return conn_.get(); }

   private:
    Pool& pool_;
    std::unique_ptr<Conn> conn_;
  };

  void add(std::unique_ptr<Conn> conn) { giveBack(std::move(conn)); }

  // Waits until a connection is free.
  Lease borrow() {
    std::unique_lock hold(lock_);
    free_.wait(hold, [this] { return !idle_.empty(); });
    auto conn = std::move(idle_.back());
    idle_.pop_back();
    return Lease(*this, std::move(conn));
  }

 private:
  void giveBack(std::unique_ptr<Conn> conn) {
    {
      std::lock_guard hold(lock_);
      idle_.push_back(std::move(conn));
    }
    free_.notify_one();
  }

  std::mutex lock_;
  std::condition_variable free_;
  std::vector<std::unique_ptr<Conn>> idle_;
};

}  // namespace site
